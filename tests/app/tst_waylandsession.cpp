// The launcher in a Wayland-only session, on the headless compositor of
// tests/support/with-wayland-compositor.sh with no X server: the program
// starts and connects to the service it starts, and its main window shows,
// closes and takes the launcher out the plain way (the compositor has no
// tray), leaving the service running.
#include "AppDelegate.h"
#include "DaemonHost.h"
#include "LauncherModel.h"
#include "LinuxProcesses.h"
#include "OrvaneLauncherApp.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

class TestWaylandSession : public QObject {
    Q_OBJECT

public:
    // Run by QTEST_MAIN before the application object, as the launcher's
    // main does.
    static void initMain() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }

private:
    // Short: the socket path inside must stay under the Unix limit.
    QTemporaryDir m_home { QStringLiteral("/tmp/ows-XXXXXX") };
    LinuxProcesses m_processes;

    QList<qint64> services() const { return m_processes.find(DaemonHost::serviceExecutable); }
    QList<qint64> launchers() const { return m_processes.find(AppDelegate::launcherExecutable); }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("wayland"))
            QSKIP("needs the compositor of with-wayland-compositor.sh");
        QVERIFY(qEnvironmentVariableIsEmpty("DISPLAY"));
        // Everything this test and the programs it starts touch stays here;
        // our process lookups only see processes of this container.
        qputenv("ORVANE_APP_GROUP_DIR", m_home.filePath(QStringLiteral("g")).toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_STATE_HOME", m_home.filePath(QStringLiteral("state")).toUtf8());
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
        // No session bus: no tray host, and notifications count as refused.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    }

    void cleanup()
    {
        for (qint64 pid : launchers() + services())
            m_processes.forceTerminate(pid);
        QTRY_VERIFY(services().isEmpty() && launchers().isEmpty());
    }

    // The program finds a platform plugin for the session and gets as far as
    // the service, then quits the way a session ends it.
    void launcherProgramStartsAndConnects()
    {
        QProcess launcher;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("orvane.connection.info=true"));
        launcher.setProcessEnvironment(env);
        launcher.start(QStringLiteral(ORVANE_LAUNCHER_PATH), {});
        QVERIFY(launcher.waitForStarted());
        QString printed;
        QTRY_VERIFY2_WITH_TIMEOUT((printed += QString::fromLocal8Bit(launcher.readAllStandardError()))
                                      .contains(u"Connected to the service"),
            qPrintable(printed), 30000);
        ::kill(static_cast<pid_t>(launcher.processId()), SIGTERM);
        QVERIFY(launcher.waitForFinished(30000));
        QCOMPARE(launcher.exitStatus(), QProcess::NormalExit);
        QCOMPARE(launcher.exitCode(), 0);
    }

    void mainWindowShowsAndClosingItQuits()
    {
        OrvaneLauncherApp app;
        QSignalSpy quit(&app.delegate(), &AppDelegate::quit);
        QVERIFY(app.start());
        QTRY_VERIFY_WITH_TIMEOUT(app.model().service().connected(), 30000);
        const auto windows = QGuiApplication::topLevelWindows();
        const auto main = std::find_if(windows.begin(), windows.end(),
            [](QWindow *window) { return window->objectName() == QLatin1String("main"); });
        QVERIFY(main != windows.end());
        QVERIFY(QTest::qWaitForWindowExposed(*main));
        QVERIFY(!app.delegate().trayAvailable());
        QVERIFY(!app.delegate().trayIcon());
        QCOMPARE((*main)->property("trayAvailable").toBool(), false);

        // Wayland gives no positions: a window as tall as the output reads as
        // at its left edge, and must not be taken as tiled there.
        app.model().preferences().setAlignWindowWidth(true);
        const int outputHeight = (*main)->screen()->availableGeometry().height();
        (*main)->resize(879, outputHeight);
        QTRY_COMPARE((*main)->height(), outputHeight);
        QTRY_COMPARE((*main)->width(), 744);

        (*main)->close();
        QTRY_COMPARE(quit.count(), 1);
        QVERIFY(!app.model().daemon().shuttingDown());
        QCOMPARE(services().size(), 1);
    }
};

QTEST_MAIN(TestWaylandSession)
#include "tst_waylandsession.moc"
