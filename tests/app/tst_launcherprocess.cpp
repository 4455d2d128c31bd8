// The launcher as a whole, with the real service it starts: one launcher at a
// time, and which way of quitting takes the service along.
#include "AppDelegate.h"
#include "DaemonHost.h"
#include "LauncherModel.h"
#include "LinuxProcesses.h"
#include "OrvaneLauncherApp.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

class TestLauncherProcess : public QObject
{
    Q_OBJECT

private:
    // Short: the socket path inside must stay under the Unix limit.
    QTemporaryDir m_home{QStringLiteral("/tmp/olp-XXXXXX")};
    LinuxProcesses m_processes;

    QList<qint64> services() const { return m_processes.find(DaemonHost::serviceExecutable); }

    std::unique_ptr<QProcess> startLauncher()
    {
        auto launcher = std::make_unique<QProcess>();
        launcher->setProgram(QStringLiteral(ORVANE_LAUNCHER_PATH));
        launcher->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        launcher->start();
        if (!launcher->waitForStarted())
            qFatal("cannot start the launcher");
        return launcher;
    }

private slots:
    void initTestCase()
    {
        // Everything this test and the programs it starts touch stays here;
        // our process lookups only see processes of this container.
        qputenv("ORVANE_APP_GROUP_DIR", m_home.filePath(QStringLiteral("g")).toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_STATE_HOME", m_home.filePath(QStringLiteral("state")).toUtf8());
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    void cleanup()
    {
        for (qint64 pid : services())
            m_processes.forceTerminate(pid);
        QTRY_VERIFY(services().isEmpty());
    }

    void fullQuitStopsTheServicePlainQuitDoesNot_data()
    {
        QTest::addColumn<bool>("full");
        QTest::newRow("plain") << false;
        QTest::newRow("full") << true;
    }

    void fullQuitStopsTheServicePlainQuitDoesNot()
    {
        QFETCH(bool, full);
        OrvaneLauncherApp app;
        QSignalSpy quit(&app.delegate(), &AppDelegate::quit);
        QVERIFY(app.start());
        // The service host starts the service beside the program; the launcher
        // connects to it.
        QTRY_VERIFY_WITH_TIMEOUT(app.model().connected(), 15000);
        QCOMPARE(services().size(), 1);

        // The create-tunnel group opens a window of its own per request.
        app.openCreateTunnel(QStringLiteral("#12"));
        const auto windows = QGuiApplication::topLevelWindows();
        QVERIFY(std::any_of(windows.begin(), windows.end(), [](QWindow *window) {
            return window->objectName() == QLatin1String("create-tunnel") && window->isVisible();
        }));

        if (full)
            app.delegate().quitFully();
        else
            app.delegate().requestQuit();
        QTRY_COMPARE_WITH_TIMEOUT(quit.count(), 1, 15000);
        if (full)
            QVERIFY(services().isEmpty());
        else
            QCOMPARE(services().size(), 1);
    }

    void windowQuitsGoThroughTheDelegate_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<bool>("full");
        QTest::newRow("Ctrl+Q") << QKeySequence(Qt::CTRL | Qt::Key_Q) << false;
        QTest::newRow("Ctrl+Alt+Q") << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Q) << true;
    }

    void windowQuitsGoThroughTheDelegate()
    {
        QFETCH(QKeySequence, keys);
        QFETCH(bool, full);
        OrvaneLauncherApp app;
        QSignalSpy quit(&app.delegate(), &AppDelegate::quit);
        QVERIFY(app.start());
        QTRY_VERIFY_WITH_TIMEOUT(app.model().connected(), 15000);
        const auto windows = QGuiApplication::topLevelWindows();
        const auto main = std::find_if(windows.begin(), windows.end(), [](QWindow *window) {
            return window->objectName() == QLatin1String("main");
        });
        QVERIFY(main != windows.end());
        QVERIFY(QTest::qWaitForWindowExposed(*main));
        // The window offers the quits itself exactly when there is no tray.
        QCOMPARE((*main)->property("trayAvailable").toBool(), app.delegate().trayAvailable());

        QTest::keySequence(*main, keys);
        QCOMPARE(app.model().daemon()->shuttingDown(), full);
        QTRY_COMPARE_WITH_TIMEOUT(quit.count(), 1, 15000);
        QCOMPARE(services().isEmpty(), full);
    }

    void newerLauncherEndsTheOlderOne()
    {
        auto first = startLauncher();
        QTRY_VERIFY_WITH_TIMEOUT(services().size() == 1, 15000);
        auto second = startLauncher();
        QVERIFY(first->waitForFinished(15000));
        QCOMPARE(first->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->state(), QProcess::Running);
        QTest::qWait(500);
        QCOMPARE(second->state(), QProcess::Running);

        // A terminating session takes the plain way out: the service stays.
        ::kill(static_cast<pid_t>(second->processId()), SIGTERM);
        QVERIFY(second->waitForFinished(15000));
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(services().size(), 1);
    }
};

QTEST_MAIN(TestLauncherProcess)
#include "tst_launcherprocess.moc"
