#include "BundleInfo.h"
#include "ProviderSite.h"
#include "UserDefaults.h"
#include "XdgAutostartLoginItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// The file as the disk holds it, past the settings cache of this process.
QByteArray fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Counts the saves of a file that exists as the disk sees them: every save
// ends in a rename onto the file's name.
class SaveCounter {
public:
    explicit SaveCounter(const QString &path)
        : m_inotify(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
        , m_name(QFile::encodeName(QFileInfo(path).fileName()))
    {
        inotify_add_watch(
            m_inotify, QFile::encodeName(QFileInfo(path).absolutePath()).constData(), IN_MOVED_TO);
    }
    ~SaveCounter() { close(m_inotify); }
    SaveCounter(const SaveCounter &) = delete;
    SaveCounter &operator=(const SaveCounter &) = delete;

    int saves()
    {
        alignas(inotify_event) char buffer[4096];
        ssize_t length;
        while ((length = read(m_inotify, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0 && m_name == event->name)
                    ++m_saves;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return m_saves;
    }

private:
    const int m_inotify;
    const QByteArray m_name;
    int m_saves = 0;
};

} // namespace

class TestPlatform : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void standardPathsFollowXdgConfigHome()
    {
        qputenv("XDG_CONFIG_HOME", "/tmp/orvane-test-config");
        QCOMPARE(UserDefaults::standardPath(),
            QStringLiteral("/tmp/orvane-test-config/orvane/orvane-launcher.conf"));
        QCOMPARE(XdgAutostartLoginItem::standardEntryPath(),
            QStringLiteral("/tmp/orvane-test-config/autostart/orvane-velmux-service.desktop"));
        qunsetenv("XDG_CONFIG_HOME");
        QVERIFY(
            UserDefaults::standardPath().endsWith(QStringLiteral("/.config/orvane/orvane-launcher.conf")));
    }

    void defaultsReadRegisteredUntilWritten()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("d.conf"));
        {
            UserDefaults defaults(path);
            defaults.registerDefaults({ { "flag", true }, { "size", 12 }, { "list", QVariantList() } });
            QCOMPARE(defaults.boolValue("flag"), true);
            QCOMPARE(defaults.doubleValue("size"), 12.0);
            QVERIFY(defaults.arrayValue("list").isEmpty());
            QVERIFY(defaults.stringValue("missing").isNull());
            defaults.setValue("flag", false);
            defaults.setValue("list", QVariantList { qint64(1), qint64(2) });
            defaults.setValue("size", 9.5);
            QCOMPARE(defaults.boolValue("flag"), false);
            QCOMPARE(defaults.doubleValue("size"), 9.5);

            // On disk while the launcher still runs: a crash now loses nothing.
            QTRY_VERIFY(fileText(path).contains("size=9.5"));
            QVERIFY(fileText(path).contains("flag=false"));
        }

        UserDefaults reread(path);
        reread.registerDefaults({ { "flag", true } });
        QCOMPARE(reread.boolValue("flag"), false);
        QCOMPARE(reread.doubleValue("size"), 9.5);
        QCOMPARE(reread.arrayValue("list"), (QVariantList { "1", "2" }));
    }

    // A thousand changes in a row (a slider dragged, the list re-sorted
    // over and over) cost a few saves, and the program ending right after
    // them still saves the last value of each.
    void defaultsSaveABurstInFewWrites()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("d.conf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\nkept=untouched\n");
        file.close();
        SaveCounter counter(path);
        {
            UserDefaults defaults(path);
            for (int size = 1; size <= 1000; ++size)
                defaults.setValue(QStringLiteral("size%1").arg(size % 7), size);
        }
        const int saves = counter.saves();
        QVERIFY2(saves >= 1 && saves <= 10, qPrintable(QString::number(saves)));
        UserDefaults reread(path);
        QCOMPARE(reread.stringValue("kept"), QStringLiteral("untouched"));
        for (int key = 0; key < 7; ++key)
            QCOMPARE(reread.integerValue(QStringLiteral("size%1").arg(key)), 1000 - (1000 - key) % 7);
    }

    // A launcher killed without warning 100 ms after a choice has saved it,
    // and a kill in the middle of a save leaves the file whole: the launcher
    // that dies keeps changing another value until the end. The file is in
    // memory where there is room: how long a busy disk takes to sync is the
    // disk's time, what is checked here is the time the launcher adds.
    void defaultsSurviveAKillAfterAChoice()
    {
        const QString memory = QStringLiteral("/dev/shm");
        QTemporaryDir dir((QFileInfo(memory).isWritable() ? memory : QDir::tempPath())
            + QStringLiteral("/preferences-XXXXXX"));
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("d.conf"));
        {
            UserDefaults defaults(path);
            defaults.setValue("kept", "untouched");
        }
        for (int round = 1; round <= 20; ++round) {
            const QString choice = QStringLiteral("round %1").arg(round);
            QProcess launcher;
            launcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            launcher.start(QStringLiteral(PREFERENCES_SETTER_PATH), { path, choice });
            QVERIFY(launcher.waitForReadyRead(30000));
            QCOMPARE(launcher.readLine(), QByteArray("set\n"));
            QTest::qSleep(100);
            QCOMPARE(::kill(pid_t(launcher.processId()), SIGKILL), 0);
            QVERIFY(launcher.waitForFinished());

            UserDefaults reread(path);
            QCOMPARE(reread.stringValue("choice"), choice);
            QCOMPARE(reread.stringValue("kept"), QStringLiteral("untouched"));
            QVERIFY(reread.integerValue("count") > 0);
        }
    }

    // A launcher killed as it began a save leaves an empty lock file, which
    // says nothing about its owner; the next save must not wait for it to
    // age.
    void defaultsSaveOverALeftLockFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("d.conf"));
        QFile leftover(path + QStringLiteral(".lock"));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.close();
        UserDefaults defaults(path);
        defaults.setValue("size", 3);
        QTRY_VERIFY(fileText(path).contains("size=3"));
    }

    // Another launcher stuck in the middle of a save delays this one's save
    // but does not keep this one from ending; the change lands once the
    // other is done.
    void defaultsEndWhileAnotherLauncherSaves()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("d.conf"));
        QFile otherLauncher(path + QStringLiteral(".save-lock"));
        QVERIFY(otherLauncher.open(QIODevice::ReadWrite));
        QCOMPARE(flock(otherLauncher.handle(), LOCK_EX), 0);
        {
            UserDefaults defaults(path);
            defaults.setValue("size", 3);
        } // returns, though the other launcher never lets go
        QVERIFY(!fileText(path).contains("size=3"));
        otherLauncher.close();
        QTRY_VERIFY(fileText(path).contains("size=3"));
    }

    void loginItemWritesAndRemovesEntry()
    {
        QTemporaryDir dir;
        const QString entry = dir.filePath(QStringLiteral("autostart/orvane-velmux-service.desktop"));
        XdgAutostartLoginItem item(entry, QStringLiteral("/opt/My Apps/50%/velmux-service"));
        QVERIFY(!item.isEnabled());
        QCOMPARE(item.setEnabled(true), QString());
        QVERIFY(item.isEnabled());
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.startsWith("[Desktop Entry]\n"));
        QVERIFY2(text.contains("\nExec=\"/opt/My Apps/50%%/velmux-service\"\n"), text.constData());
        file.close();
        QCOMPARE(item.setEnabled(false), QString());
        QVERIFY(!QFile::exists(entry));
        QCOMPARE(item.setEnabled(false), QString()); // already gone
    }

    void hiddenEntryIsNotEnabled()
    {
        QTemporaryDir dir;
        const QString entry = dir.filePath(QStringLiteral("e.desktop"));
        QFile file(entry);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nHidden=true\n");
        file.close();
        QVERIFY(!XdgAutostartLoginItem(entry, QStringLiteral("/x")).isEnabled());
    }

    void loginItemFailureIsText()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("autostart")));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        blocker.close();
        XdgAutostartLoginItem item(dir.filePath(QStringLiteral("autostart/e.desktop")), QStringLiteral("/x"));
        QVERIFY(!item.setEnabled(true).isEmpty());
        QVERIFY(!item.isEnabled());
    }

    void bundleInfoFromBuild()
    {
        QString error;
        const auto info = BundleInfo::load(QStringLiteral(ORVANE_BUNDLE_INFO_FILE), &error);
        QVERIFY2(info, qPrintable(error));
        QCOMPARE(info->launcherVersion, QStringLiteral(ORVANE_LAUNCHER_VERSION));
        QVERIFY(!info->serviceVersion.isEmpty());
        QVERIFY(!info->frpcVersion.isEmpty());
        QVERIFY(!info->providerHost.isEmpty());
        QVERIFY(!info->providerDocsHost.isEmpty());
    }

    void bundleInfoOverrideAndErrors()
    {
        qputenv("ORVANE_BUNDLE_INFO", "/somewhere/else.json");
        QCOMPARE(BundleInfo::standardPath(), QStringLiteral("/somewhere/else.json"));
        qunsetenv("ORVANE_BUNDLE_INFO");
        QString error;
        QVERIFY(!BundleInfo::load(QStringLiteral("/nonexistent/bundle-info.json"), &error));
        QVERIFY(!error.isEmpty());
        QTemporaryDir dir;
        QFile notAnObject(dir.filePath(QStringLiteral("a.json")));
        QVERIFY(notAnObject.open(QIODevice::WriteOnly));
        notAnObject.write("[1, 2]");
        notAnObject.close();
        QVERIFY(!BundleInfo::load(notAnObject.fileName(), &error));
        QVERIFY(!error.isEmpty());
    }

    // One missing or malformed key costs only what needs it.
    void bundleInfoKeysAreIndependent()
    {
        QTemporaryDir dir;
        QFile partial(dir.filePath(QStringLiteral("b.json")));
        QVERIFY(partial.open(QIODevice::WriteOnly));
        partial.write(R"({"CFBundleShortVersionString": "1.2", "OrvaneBundledServiceVersion": 2,
                          "providerHost": "www.example.test"})");
        partial.close();
        QString error;
        const auto info = BundleInfo::load(partial.fileName(), &error);
        QVERIFY(info);
        QCOMPARE(info->launcherVersion, QStringLiteral("1.2"));
        QCOMPARE(info->providerHost, QStringLiteral("www.example.test"));
        QVERIFY(info->serviceVersion.isEmpty() && info->frpcVersion.isEmpty()
            && info->providerDocsHost.isEmpty() && info->providerDomain.isEmpty());
        QCOMPARE(error,
            partial.fileName()
                + QStringLiteral(" has no text for OrvaneBundledServiceVersion, OrvaneBundledFrpcVersion, "
                                 "providerDocsHost, providerDomain"));
    }
    // Each address against both readings of the provider's site: with the
    // bare domain (the avatar loader's) and without it (the web bridge's).
    void providerSite_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("withBareDomain");
        QTest::addColumn<bool>("withoutBareDomain");
        const auto row = [](const char *name, const char *url, bool withBare, bool withoutBare) {
            QTest::newRow(name) << QUrl(QString::fromLatin1(url)) << withBare << withoutBare;
        };
        row("name under the domain", "https://www.orvanefrp.localhost:38443/x", true, true);
        row("deeper name", "https://a.b.orvanefrp.localhost/", true, true);
        row("upper case", "HTTPS://WWW.ORVANEFRP.LOCALHOST/", true, true);
        row("bare domain", "https://orvanefrp.localhost/avatar.png", true, false);
        row("bare domain, upper case", "https://OrvaneFrp.Localhost/", true, false);
        row("query and fragment", "https://www.orvanefrp.localhost/a?b=c#d", true, true);
        row("http", "http://www.orvanefrp.localhost/", false, false);
        row("http, bare domain", "http://orvanefrp.localhost/", false, false);
        row("other scheme", "ftp://www.orvanefrp.localhost/", false, false);
        row("domain in the middle", "https://www.orvanefrp.localhost.evil.localhost/", false, false);
        row("no dot before the domain", "https://wwworvanefrp.localhost/", false, false);
        row("other domain", "https://example.com/", false, false);
        row("domain in the path", "https://example.com/www.orvanefrp.localhost", false, false);
        row("no URL", "", false, false);
        row("no host", "https:/path", false, false);
    }

    void providerSite()
    {
        QFETCH(QUrl, url);
        QFETCH(bool, withBareDomain);
        QFETCH(bool, withoutBareDomain);
        const QString domain = QStringLiteral("orvanefrp.localhost");
        using ProviderSite::BareDomain;
        QCOMPARE(ProviderSite::contains(url, domain, BareDomain::Included), withBareDomain);
        QCOMPARE(ProviderSite::contains(url, domain, BareDomain::Excluded), withoutBareDomain);
        QCOMPARE(ProviderSite::contains(url, domain.toUpper(), BareDomain::Included), withBareDomain);
        QVERIFY(!ProviderSite::contains(url, QString(), BareDomain::Included));
        QVERIFY(!ProviderSite::contains(url, QString(), BareDomain::Excluded));
    }
};

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
