// The launcher as a whole, with the real service it starts: one launcher at a
// time, which way of quitting takes the service along, and quitting whatever
// alert is open. The checks of what a desktop shows run the launcher on the
// X server of tests/support/with-window-manager.sh.
#include "AppDelegate.h"
#include "DaemonHost.h"
#include "LauncherModel.h"
#include "LinuxProcesses.h"
#include "NodeModel.h"
#include "OrvaneLauncherApp.h"
#include "ProcessStat.h"
#include "TunnelModel.h"
#include "VisibleAlerts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

constexpr int rounds = 20;

// A top-level window as the window manager lists it.
struct ClientWindow {
    QString id;
    qint64 pid = 0;
    bool dialog = false;
    QString transientFor;
};

QString output(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput());
}

QStringList windowIds(const QString &text)
{
    QStringList ids;
    static const QRegularExpression id(QStringLiteral("0x[0-9a-f]+"));
    const qsizetype hash = text.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return ids;
    for (const auto &match : id.globalMatch(text.mid(hash)))
        ids.append(match.captured());
    return ids;
}

// The windows the window manager manages, bottom to top.
QList<ClientWindow> clientWindows()
{
    QList<ClientWindow> windows;
    const QStringList ids = windowIds(output(
        QStringLiteral("xprop"), { QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING") }));
    for (const QString &id : ids) {
        const QString props = output(QStringLiteral("xprop"),
            { QStringLiteral("-id"), id, QStringLiteral("_NET_WM_PID"), QStringLiteral("_NET_WM_WINDOW_TYPE"),
                QStringLiteral("WM_TRANSIENT_FOR") });
        ClientWindow window;
        window.id = id;
        static const QRegularExpression pid(QStringLiteral("_NET_WM_PID\\(CARDINAL\\) = (\\d+)"));
        window.pid = pid.match(props).captured(1).toLongLong();
        window.dialog = props.contains(QLatin1String("_NET_WM_WINDOW_TYPE_DIALOG"));
        for (const QString &line : props.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("WM_TRANSIENT_FOR")))
                window.transientFor = windowIds(line).value(0);
        }
        windows.append(window);
    }
    return windows;
}

std::optional<ClientWindow> windowOf(qint64 pid, bool dialog)
{
    for (const ClientWindow &window : clientWindows()) {
        if (window.pid == pid && window.dialog == dialog)
            return window;
    }
    return std::nullopt;
}

QRect geometryOf(const QString &id)
{
    const QString info = output(QStringLiteral("xwininfo"), { QStringLiteral("-id"), id });
    auto number = [&info](const char *label) {
        const QRegularExpression pattern(QLatin1String(label) + QStringLiteral(":\\s+(-?\\d+)"));
        return pattern.match(info).captured(1).toInt();
    };
    return { number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
        number("Height") };
}

// Runs the event loop until the launcher in this process quits; 99 when it
// did not within the limit.
int runUntilQuit(std::chrono::milliseconds limit)
{
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(limit);
    return QCoreApplication::exec();
}

} // namespace

class TestLauncherProcess : public QObject {
    Q_OBJECT

public:
    // Run by QTEST_MAIN before the application object, as the launcher's
    // main does: the create-tunnel window's web engine needs it.
    static void initMain() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }

private:
    // Short: the socket path inside must stay under the Unix limit.
    QTemporaryDir m_home { QStringLiteral("/tmp/olp-XXXXXX") };
    LinuxProcesses m_processes;

    QList<qint64> services() const { return m_processes.find(DaemonHost::serviceExecutable); }
    QList<qint64> launchers() const { return m_processes.find(AppDelegate::launcherExecutable); }

    QString settingsPath() const
    {
        return m_home.filePath(QStringLiteral("config/orvane/orvane-launcher.conf"));
    }
    void setNotificationMode(int mode)
    {
        QSettings(settingsPath(), QSettings::IniFormat).setValue("notificationMode", mode);
    }

    static bool haveWindowManager() { return !qEnvironmentVariableIsEmpty("DISPLAY"); }

    // The launcher program, on the X server when there is one.
    std::unique_ptr<QProcess> startLauncher(
        const QProcessEnvironment &changes = {}, const QStringList &arguments = {})
    {
        auto launcher = std::make_unique<QProcess>();
        auto env = QProcessEnvironment::systemEnvironment();
        if (haveWindowManager())
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(changes);
        launcher->setProcessEnvironment(env);
        launcher->setProgram(QStringLiteral(ORVANE_LAUNCHER_PATH));
        launcher->setArguments(arguments);
        launcher->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        launcher->setStandardOutputFile(QProcess::nullDevice());
        launcher->start();
        if (!launcher->waitForStarted())
            qFatal("cannot start the launcher");
        return launcher;
    }

    // Ends a launcher the way a session does; it must take the plain way out.
    static bool endLauncher(QProcess &launcher)
    {
        ::kill(static_cast<pid_t>(launcher.processId()), SIGTERM);
        return launcher.waitForFinished(15000) && launcher.exitStatus() == QProcess::NormalExit
            && launcher.exitCode() == 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Everything this test and the programs it starts touch stays here;
        // our process lookups only see processes of this container.
        qputenv("ORVANE_APP_GROUP_DIR", m_home.filePath(QStringLiteral("g")).toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_STATE_HOME", m_home.filePath(QStringLiteral("state")).toUtf8());
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // No session bus: notification permission counts as refused.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    }

    void init() { setNotificationMode(1); }

    void cleanup()
    {
        for (qint64 pid : launchers() + services())
            m_processes.forceTerminate(pid);
        QTRY_VERIFY(services().isEmpty() && launchers().isEmpty());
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
        QTRY_VERIFY_WITH_TIMEOUT(app.model().service().connected(), 15000);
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
        QTRY_VERIFY_WITH_TIMEOUT(app.model().service().connected(), 15000);
        const auto windows = QGuiApplication::topLevelWindows();
        const auto main = std::find_if(windows.begin(), windows.end(),
            [](QWindow *window) { return window->objectName() == QLatin1String("main"); });
        QVERIFY(main != windows.end());
        QVERIFY(QTest::qWaitForWindowExposed(*main));
        // The window offers the quits itself exactly when there is no tray.
        QCOMPARE((*main)->property("trayAvailable").toBool(), app.delegate().trayAvailable());

        QTest::keySequence(*main, keys);
        QCOMPARE(app.model().daemon().shuttingDown(), full);
        QTRY_COMPARE_WITH_TIMEOUT(quit.count(), 1, 15000);
        QCOMPARE(services().isEmpty(), full);
    }

    // SIGTERM is one more quit request: it waits for a full quit under way
    // instead of cutting it short and leaving the service running.
    void terminationDuringAFullQuitWaitsForIt()
    {
        OrvaneLauncherApp app;
        QVERIFY(app.start());
        QTRY_VERIFY_WITH_TIMEOUT(app.model().service().connected(), 15000);
        app.delegate().quitFully();
        ::raise(SIGTERM);
        QCOMPARE(runUntilQuit(std::chrono::seconds(20)), 0);
        QVERIFY(app.model().daemon().shutdownComplete());
        QVERIFY(services().isEmpty());
    }

    // A command's error alert waiting for an answer does not hold the
    // launcher, and the command's follow-up never hears an answer.
    void terminationClosesACommandErrorAlert()
    {
        OrvaneLauncherApp app;
        QVERIFY(app.start());
        QTRY_VERIFY_WITH_TIMEOUT(app.model().service().connected(), 15000);
        bool followedUp = false;
        app.model().commands().runCommand([&app] { return app.model().commands().sendLogin(QString()); }, {},
            [&followedUp](bool) { followedUp = true; });
        QTRY_COMPARE(visibleAlerts().size(), 1);

        QElapsedTimer elapsed;
        elapsed.start();
        ::raise(SIGTERM);
        QCOMPARE(runUntilQuit(std::chrono::seconds(5)), 0);
        qInfo("Quit %lld ms after SIGTERM with a command error alert open", qint64(elapsed.elapsed()));
        QVERIFY(visibleAlerts().isEmpty());
        QTest::qWait(50);
        QVERIFY(!followedUp);
    }

    void newerLauncherEndsTheOlderOne()
    {
        auto first = startLauncher();
        QTRY_VERIFY_WITH_TIMEOUT(services().size() == 1, 15000);
        auto second = startLauncher();
        QVERIFY(first->waitForFinished(30000));
        QCOMPARE(first->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->state(), QProcess::Running);
        QTest::qWait(500);
        QCOMPARE(second->state(), QProcess::Running);

        // A terminating session takes the plain way out: the service stays.
        QVERIFY(endLauncher(*second));
        QCOMPARE(services().size(), 1);
    }

    // Asked for its version or help, or given a wrong option, the program
    // answers without a display and leaves the running launcher and its
    // service alone.
    void commandLineAnswersLeaveTheRunningLauncherAlone_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("answer");
        QTest::newRow("version") << QStringList { QStringLiteral("--version") } << 0
                                 << QStringLiteral("orvane-launcher ");
        QTest::newRow("help") << QStringList { QStringLiteral("--help") } << 0 << QStringLiteral("Usage: ");
        QTest::newRow("unknown option") << QStringList { QStringLiteral("--frobnicate") } << 2
                                        << QStringLiteral("orvane-launcher: Unknown option 'frobnicate'.");
    }

    void commandLineAnswersLeaveTheRunningLauncherAlone()
    {
        QFETCH(QStringList, arguments);
        auto running = startLauncher();
        QTRY_VERIFY_WITH_TIMEOUT(services().size() == 1, 15000);
        const QList<qint64> service = services();

        QProcess answering;
        auto env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        answering.setProcessEnvironment(env);
        answering.start(QStringLiteral(ORVANE_LAUNCHER_PATH), arguments);
        QVERIFY(answering.waitForFinished(15000));
        QCOMPARE(answering.exitStatus(), QProcess::NormalExit);
        QTEST(answering.exitCode(), "exitCode");
        const QString printed
            = QString::fromLocal8Bit(answering.readAllStandardOutput() + answering.readAllStandardError());
        QFETCH(QString, answer);
        QVERIFY2(printed.startsWith(answer), qPrintable(printed));

        QCOMPARE(running->state(), QProcess::Running);
        QCOMPARE(launchers(), QList<qint64> { running->processId() });
        QCOMPARE(services(), service);
        QVERIFY(endLauncher(*running));
    }

    // The test's desktops have no tray: a launcher started hidden has no
    // place to wait in, so it takes the plain way out on its own.
    void hiddenStartWithoutATrayQuits()
    {
        auto launcher = startLauncher({}, { QStringLiteral("--hidden") });
        QVERIFY(launcher->waitForFinished(15000));
        QCOMPARE(launcher->exitStatus(), QProcess::NormalExit);
        QCOMPARE(launcher->exitCode(), 0);
    }

    // A second launcher started while the first shows its window ends the
    // first, never the other way round.
    void newerLauncherEndsOneShowingItsWindow()
    {
        if (!haveWindowManager())
            QSKIP("needs the X server of with-window-manager.sh");
        for (int round = 0; round < rounds; ++round) {
            auto first = startLauncher();
            QTRY_VERIFY_WITH_TIMEOUT(windowOf(first->processId(), false), 20000);
            auto second = startLauncher();
            QVERIFY2(first->waitForFinished(20000), qPrintable(QStringLiteral("round %1").arg(round)));
            QCOMPARE(first->exitStatus(), QProcess::NormalExit);
            QCOMPARE(first->exitCode(), 0);
            QTRY_VERIFY_WITH_TIMEOUT(windowOf(second->processId(), false), 20000);
            QCOMPARE(launchers(), QList<qint64> { second->processId() });
            QVERIFY(endLauncher(*second));
        }
    }

    // Two launchers started at the same moment (often within one clock tick)
    // leave exactly one: the newer. The older one quits its own way and
    // leaves no window behind.
    void launchersStartedTogetherLeaveTheNewer()
    {
        if (!haveWindowManager())
            QSKIP("needs the X server of with-window-manager.sh");
        int sameTick = 0;
        for (int round = 0; round < rounds; ++round) {
            std::array<std::unique_ptr<QProcess>, 2> pair = { startLauncher(), startLauncher() };
            const QList<qint64> both = launchers(); // oldest first
            QCOMPARE(both.size(), 2);
            const auto first = ProcessStat::read(both[0]);
            const auto second = ProcessStat::read(both[1]);
            if (first && second && first->startTime == second->startTime)
                ++sameTick;
            QProcess &older = *(pair[0]->processId() == both[0] ? pair[0] : pair[1]);
            QProcess &newer = *(pair[0]->processId() == both[0] ? pair[1] : pair[0]);

            QVERIFY2(older.waitForFinished(20000), qPrintable(QStringLiteral("round %1").arg(round)));
            QCOMPARE(older.exitStatus(), QProcess::NormalExit);
            QCOMPARE(older.exitCode(), 0);
            QTRY_VERIFY_WITH_TIMEOUT(windowOf(newer.processId(), false), 20000);
            QCOMPARE(newer.state(), QProcess::Running);
            QCOMPARE(launchers(), QList<qint64> { newer.processId() });
            QVERIFY(!windowOf(both[0], false) && !windowOf(both[0], true));
            QVERIFY(endLauncher(newer));
        }
        qInfo("%d of %d pairs started within the same clock tick", sameTick, rounds);
    }

    // With a service that cannot start, the start failure alert waits for an
    // answer; SIGTERM still ends the launcher at once.
    void terminationClosesTheStartFailureAlert()
    {
        if (!haveWindowManager())
            QSKIP("needs the X server of with-window-manager.sh");
        // The container lies below a plain file: the service cannot create
        // its socket there and exits at every start.
        QFile blocker(m_home.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QProcessEnvironment changes;
        changes.insert(QStringLiteral("ORVANE_APP_GROUP_DIR"), blocker.fileName() + QStringLiteral("/g"));
        auto launcher = startLauncher(changes);
        QTRY_VERIFY_WITH_TIMEOUT(windowOf(launcher->processId(), true), 20000);

        QElapsedTimer elapsed;
        elapsed.start();
        ::kill(static_cast<pid_t>(launcher->processId()), SIGTERM);
        QVERIFY(launcher->waitForFinished(5000));
        qInfo("Exited %lld ms after SIGTERM with the start failure alert open", qint64(elapsed.elapsed()));
        QCOMPARE(launcher->exitStatus(), QProcess::NormalExit);
        QCOMPARE(launcher->exitCode(), 0);
    }

    // The alert that opens at start (notification permission refused: no
    // session bus) belongs to the main window: transient for it, above it
    // and centred over it.
    void alertStandsOverTheMainWindow()
    {
        if (!haveWindowManager())
            QSKIP("needs the X server of with-window-manager.sh");
        setNotificationMode(0);
        auto launcher = startLauncher();
        const qint64 pid = launcher->processId();
        QTRY_VERIFY_WITH_TIMEOUT(windowOf(pid, false) && windowOf(pid, true), 20000);
        const ClientWindow main = *windowOf(pid, false);
        const ClientWindow alert = *windowOf(pid, true);
        QCOMPARE(alert.transientFor, main.id);

        QStringList stacking;
        for (const ClientWindow &window : clientWindows())
            stacking.append(window.id);
        QVERIFY(stacking.indexOf(alert.id) > stacking.indexOf(main.id));
        // Centred as Qt centres a dialog over its parent (it allows for a
        // title bar it cannot see): well inside the window's middle.
        const QRect mainGeometry = geometryOf(main.id);
        const QPoint offset = geometryOf(alert.id).center() - mainGeometry.center();
        QVERIFY2(std::abs(offset.x()) < mainGeometry.width() / 6
                && std::abs(offset.y()) < mainGeometry.height() / 6,
            qPrintable(QStringLiteral("alert centre off by %1,%2").arg(offset.x()).arg(offset.y())));

        QVERIFY(endLauncher(*launcher));
    }
};

QTEST_MAIN(TestLauncherProcess)
#include "tst_launcherprocess.moc"
