// The installed tree, as `cmake --install` lays it out under a DESTDIR: the
// files a desktop and Debian look for, entries that validate, and programs
// that find each other and their data relative to their own place.
#include "LinuxProcesses.h"
#include "XdgAutostartLoginItem.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// Given to the process lookups both in the connection test and in cleanup, so the two search for
// the same program.
const QString serviceExecutable = QStringLiteral("velmux-service");

// exitCode stays -1 unless the program ended normally, so checks against 0 fail for one that never
// started, hung or crashed. In that case output holds the reason and not what the program printed.
struct Run {
    int exitCode = -1;
    QString output;
};

// Blocks until the program ends. With an empty env the child inherits this process's environment,
// including what initTestCase sets with qputenv. A non-empty env replaces it whole, so a caller
// should start from systemEnvironment() and add to that.
Run run(const QString &program, const QStringList &arguments, const QProcessEnvironment &env = {})
{
    QProcess process;
    if (!env.isEmpty())
        process.setProcessEnvironment(env);
    // Merged so that output holds errors as well: the failure messages show both streams, and
    // entriesValidate counts text on either one as a failure of desktop-file-validate.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // waitForFinished is also false when the program could not be started, so a missing tool ends
    // up here too. After two minutes (120000 ms) the early return destroys the QProcess, which
    // kills the child.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return { -1, QStringLiteral("%1 did not finish: %2").arg(program, process.errorString()) };
    return { process.exitCode(), QString::fromLocal8Bit(process.readAll()) };
}

} // namespace

// Qt Test runs the slots in the order they are declared, between initTestCase and cleanupTestCase.
// initTestCase creates the one installed tree that the others work on, and if it fails none of
// them runs.
class TestInstall : public QObject {
    Q_OBJECT

private:
    // Short: the service's socket path inside must stay under the Unix limit.
    QTemporaryDir m_root { QStringLiteral("/tmp/oin-XXXXXX") };
    // Initialised from m_root, so it has to stay declared after it.
    QString m_destdir = m_root.filePath(QStringLiteral("destdir"));
    LinuxProcesses m_processes;

    // Takes a path below the prefix: "bin/orvane-launcher" becomes usr/bin/orvane-launcher inside
    // m_destdir. The "/usr/" has to match the --prefix given to cmake in initTestCase.
    QString installed(const QString &path) const { return m_destdir + QStringLiteral("/usr/") + path; }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        auto env = QProcessEnvironment::systemEnvironment();
        // CMake puts DESTDIR in front of the absolute prefix, so what is meant for /usr lands in
        // m_destdir/usr and the machine's own /usr is left alone. Only the cmake child gets the
        // variable.
        env.insert(QStringLiteral("DESTDIR"), m_destdir);
        const Run install = run(QStringLiteral("cmake"),
            { QStringLiteral("--install"), QStringLiteral(ORVANE_BUILD_DIR), QStringLiteral("--prefix"),
                QStringLiteral("/usr") },
            env);
        QVERIFY2(install.exitCode == 0, qPrintable(install.output));

        // Everything the installed programs touch stays here; process
        // lookups only see processes of this container.
        qputenv("ORVANE_APP_GROUP_DIR", m_root.filePath(QStringLiteral("g")).toUtf8());
        qputenv("XDG_CONFIG_HOME", m_root.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_STATE_HOME", m_root.filePath(QStringLiteral("state")).toUtf8());
        qputenv("XDG_DATA_HOME", m_root.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CACHE_HOME", m_root.filePath(QStringLiteral("cache")).toUtf8());
        // Programs started later inherit this address, which has no socket behind it, so they do
        // not reach the bus of the desktop session the tests run in.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    }

    // Runs after failed tests too. The connection test stops the service only in its last lines,
    // so a check that fails earlier can leave it running until here.
    void cleanupTestCase()
    {
        for (qint64 pid :
            m_processes.find(QStringLiteral("orvane-launcher")) + m_processes.find(serviceExecutable))
            m_processes.forceTerminate(pid);
    }

    // Only the product's own places: nothing a package would spread into
    // directories it does not own.
    void everyFileIsInTheProductsPlaces()
    {
        // Compared as prefixes of the path below usr/. An entry ending in a slash admits a whole
        // directory tree, and the metainfo entry admits whatever follows its last dot.
        const QStringList places { QStringLiteral("bin/orvane-launcher"),
            QStringLiteral("libexec/orvane-launcher/"), QStringLiteral("lib/orvane-launcher/"),
            QStringLiteral("share/orvane-launcher/"),
            QStringLiteral("share/applications/orvane-launcher.desktop"),
            QStringLiteral("share/icons/hicolor/"), QStringLiteral("share/metainfo/com.orvanefrp.launcher."),
            QStringLiteral("share/doc/orvane-launcher/"),
            QStringLiteral("share/man/man1/orvane-launcher.1.gz") };
        QStringList files;
        for (QDirIterator it(m_destdir, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = QDir(m_destdir).relativeFilePath(it.next());
            files.append(path);
            QVERIFY2(path.startsWith(u"usr/"), qPrintable(path));
            // Drops the four characters "usr/" that the check above has just confirmed:
            // "usr/bin/orvane-launcher" becomes "bin/orvane-launcher".
            const QString inUsr = path.mid(4);
            QVERIFY2(std::any_of(places.begin(), places.end(),
                         [&](const QString &place) { return inUsr.startsWith(place); }),
                qPrintable(path));
        }
        // The loop above would pass on an empty tree, so files that must exist are named here.
        // They are compared as whole paths relative to m_destdir.
        for (const char *expected :
            { "usr/bin/orvane-launcher", "usr/libexec/orvane-launcher/velmux-service",
                "usr/share/orvane-launcher/bundle-info.json", "usr/lib/orvane-launcher/qml/Orvane/Web/qmldir",
                "usr/lib/orvane-launcher/qml/Orvane/Web/liborvane_webview.so",
                "usr/share/applications/orvane-launcher.desktop",
                "usr/share/icons/hicolor/scalable/apps/orvane-launcher.svg",
                "usr/share/metainfo/com.orvanefrp.launcher.metainfo.xml",
                "usr/share/doc/orvane-launcher/copyright", "usr/share/doc/orvane-launcher/changelog.gz",
                "usr/share/doc/orvane-launcher/LICENSE.material-design-icons",
                "usr/share/man/man1/orvane-launcher.1.gz" })
            QVERIFY2(files.contains(QLatin1String(expected)), expected);
    }

    void iconsHaveTheSizesTheirPlacesSay()
    {
        // Both markers in "%1x%1" take the size, so 48 reads from 48x48. A missing or unreadable
        // file gives a null image of size 0 by 0, which fails the comparison.
        for (int size : { 16, 22, 24, 32, 48, 64, 128, 256 }) {
            const QImage icon(
                installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/orvane-launcher.png").arg(size)));
            QCOMPARE(icon.size(), QSize(size, size));
            QVERIFY(icon.hasAlphaChannel());
        }
    }

    // The desktop entry, the session autostart entry the preferences write
    // for the installed service, and the AppStream metainfo, as the
    // distribution's tools check them.
    void entriesValidate()
    {
        // Beside m_destdir and not inside it, because this entry is written at run time and is no
        // part of the installed tree.
        const QString autostart = m_root.filePath(QStringLiteral("autostart/orvane-velmux-service.desktop"));
        // setEnabled returns a failure as text, so the empty string means the entry was written.
        QCOMPARE(XdgAutostartLoginItem(
                     autostart, installed(QStringLiteral("libexec/orvane-launcher/velmux-service")))
                     .setEnabled(true),
            QString());
        for (const QString &entry :
            { installed(QStringLiteral("share/applications/orvane-launcher.desktop")), autostart }) {
            const Run check = run(QStringLiteral("desktop-file-validate"), { entry });
            // The validator can print warnings and still exit with 0, so output has to be empty as
            // well.
            QVERIFY2(check.exitCode == 0 && check.output.isEmpty(), qPrintable(entry + u'\n' + check.output));
        }
        // With --no-net the tool does not try the web addresses in the metainfo, so the result
        // does not depend on a connection.
        const Run metainfo = run(QStringLiteral("appstreamcli"),
            { QStringLiteral("validate"), QStringLiteral("--no-net"),
                installed(QStringLiteral("share/metainfo/com.orvanefrp.launcher.metainfo.xml")) });
        QVERIFY2(metainfo.exitCode == 0, qPrintable(metainfo.output));
    }

    // The launcher needs a platform plugin for the session it runs in, and
    // Qt's GUI library brings neither Wayland's nor (only recommended) X11's.
    void platformPluginsComeWithThePackageAndThePackageList()
    {
        // CPack's settings are written when the build directory is configured, so the declared
        // dependencies can be read without building a package.
        QFile config(QStringLiteral(ORVANE_BUILD_DIR "/CPackConfig.cmake"));
        QVERIFY(config.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString configText = QString::fromUtf8(config.readAll());
        const QRegularExpressionMatch depends
            = QRegularExpression(QStringLiteral("set\\(CPACK_DEBIAN_PACKAGE_DEPENDS \"([^\"]*)\"\\)"))
                  .match(configText);
        QVERIFY(depends.hasMatch());
        // contains() on the list compares whole entries, so "qt6-wayland" with a version condition
        // behind it would not match below. The same goes for the lines of the package list.
        const QStringList packageDepends = depends.captured(1).split(QStringLiteral(", "));

        QFile list(QStringLiteral(ORVANE_SOURCE_DIR "/scripts/debian-packages.txt"));
        QVERIFY(list.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList listed = QString::fromUtf8(list.readAll()).split(u'\n');

        for (const QString &plugins : { QStringLiteral("qt6-wayland"), QStringLiteral("qt6-qpa-plugins") }) {
            QVERIFY2(packageDepends.contains(plugins), qPrintable(plugins));
            QVERIFY2(listed.contains(plugins), qPrintable(plugins));
        }
    }

    void installedServiceSaysItsVersion()
    {
        // Also shows that the binary starts from its installed place: one whose libraries the
        // loader cannot find exits with a non-zero code.
        const Run version = run(installed(QStringLiteral("libexec/orvane-launcher/velmux-service")),
            { QStringLiteral("--version") });
        QCOMPARE(version.exitCode, 0);
        QVERIFY2(version.output.startsWith(QStringLiteral("velmux-service ")), qPrintable(version.output));
    }

    // The launcher starts the service it finds beside itself in the
    // installed tree, connects to it, and quits the way a session ends it.
    void installedLauncherConnectsToTheInstalledService()
    {
        QProcess launcher;
        // Read after initTestCase changed this process's environment, so the launcher gets the
        // private directories and the dead bus address too.
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The wait below searches the launcher's log, so the info messages of this category are
        // switched on explicitly.
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("orvane.connection.info=true"));
        // This variable overrides where the bundle info is read from. A value left in the caller's
        // shell would hide whether the launcher finds the installed file by itself.
        env.remove(QStringLiteral("ORVANE_BUNDLE_INFO"));
        launcher.setProcessEnvironment(env);
        launcher.start(installed(QStringLiteral("bin/orvane-launcher")), {});
        QVERIFY(launcher.waitForStarted());
        QString printed;
        // The macro evaluates its condition again and again, and each pass appends what has
        // arrived since the last. The search covers all of printed, so a message split over two
        // reads is still found.
        QTRY_VERIFY2_WITH_TIMEOUT((printed += QString::fromLocal8Bit(launcher.readAllStandardError()))
                                      .contains(u"Connected to the service"),
            qPrintable(printed), 60000);

        const QList<qint64> services = m_processes.find(serviceExecutable);
        QCOMPARE(services.size(), 1);
        // A matching name does not show which binary is running, so the kernel's link to the
        // executable is compared. That link names the resolved file, hence canonicalFilePath on
        // the expected side.
        QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/exe").arg(services.first())).symLinkTarget(),
            QFileInfo(installed(QStringLiteral("libexec/orvane-launcher/velmux-service")))
                .canonicalFilePath());

        ::kill(static_cast<pid_t>(launcher.processId()), SIGTERM);
        QVERIFY(launcher.waitForFinished(30000));
        // A launcher that SIGTERM simply killed would report CrashExit, so this demands that it
        // handles the signal and leaves in order.
        QCOMPARE(launcher.exitStatus(), QProcess::NormalExit);
        QCOMPARE(launcher.exitCode(), 0);
        // Uses the pids found while the launcher was still running.
        for (qint64 pid : services)
            QVERIFY(m_processes.terminate(pid));
    }
};

// QImage loads files without a GUI application, so the test program itself needs no display.
QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
