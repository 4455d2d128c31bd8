// The window titles a desktop shows, read from the X server of
// tests/support/with-window-manager.sh with the launcher's windows on it.
#include "OrvaneLauncherApp.h"

#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

class TestWindowTitles : public QObject {
    Q_OBJECT

public:
    // Run by QTEST_MAIN before the application object, as the launcher's
    // main does: the create-tunnel window's web engine needs it.
    static void initMain() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }

private:
    QTemporaryDir m_home { QStringLiteral("/tmp/owt-XXXXXX") };

    // A window's _NET_WM_NAME as UTF-8 bytes, which xprop prints alike in
    // every locale.
    static QString shownTitle(const QWindow &window)
    {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"),
            { QStringLiteral("-id"), QStringLiteral("0x%1").arg(window.winId(), 0, 16),
                QStringLiteral("-notype"), QStringLiteral("-f"), QStringLiteral("_NET_WM_NAME"),
                QStringLiteral("8x"), QStringLiteral("_NET_WM_NAME") });
        xprop.waitForFinished();
        return QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    }

    static QString asShown(const QString &title)
    {
        QStringList bytes;
        for (const char byte : title.toUtf8())
            bytes.append(QStringLiteral("0x%1").arg(quint8(byte), 0, 16));
        return QStringLiteral("_NET_WM_NAME = ") + bytes.join(QStringLiteral(", "));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Everything the launcher keeps stays here; it starts no service.
        qputenv("ORVANE_APP_GROUP_DIR", m_home.filePath(QStringLiteral("g")).toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs the X server of with-window-manager.sh");
        OrvaneLauncherApp::describeApplication(QStringLiteral("0"));
    }

    void createWindowIsTitledByItsTaskAlone_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("title");
        QTest::newRow("create") << QString() << QStringLiteral("创建隧道");
        QTest::newRow("edit") << QStringLiteral("#12") << QStringLiteral("编辑隧道");
    }

    // Qt appends an application display name to every title it hands the
    // window manager.
    void createWindowIsTitledByItsTaskAlone()
    {
        QFETCH(QString, request);
        QFETCH(QString, title);
        OrvaneLauncherApp app;
        app.openCreateTunnel(request);
        const auto windows = QGuiApplication::topLevelWindows();
        const auto window = std::find_if(windows.begin(), windows.end(), [](QWindow *candidate) {
            return candidate->objectName() == QLatin1String("create-tunnel") && candidate->isVisible();
        });
        QVERIFY(window != windows.end());
        QTRY_COMPARE(shownTitle(**window), asShown(title));
    }
};

QTEST_MAIN(TestWindowTitles)
#include "tst_windowtitles.moc"
