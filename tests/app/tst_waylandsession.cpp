// The launcher in a Wayland-only session, on the headless compositor of
// tests/support/with-wayland-compositor.sh with no X server: the program
// starts and connects to the service it starts, and its main window shows,
// closes and takes the launcher out the plain way (the compositor has no
// tray), leaving the service running. Alerts stand inside the main window
// while it is shown: the compositor would place a dialog anywhere.
#include "AppDelegate.h"
#include "DaemonHost.h"
#include "LauncherModel.h"
#include "LinuxProcesses.h"
#include "OrvaneLauncherApp.h"

#include <QAccessible>
#include <QApplication>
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

    static QWindow *mainWindow()
    {
        const auto windows = QGuiApplication::topLevelWindows();
        const auto main = std::find_if(windows.begin(), windows.end(),
            [](QWindow *window) { return window->objectName() == QLatin1String("main"); });
        return main == windows.end() ? nullptr : *main;
    }

    // The alert as a screen reader finds it under the window.
    static QAccessibleInterface *findAlert(QAccessibleInterface *node)
    {
        if (!node)
            return nullptr;
        if (node->role() == QAccessible::AlertMessage)
            return node;
        for (int i = 0; i < node->childCount(); ++i) {
            if (QAccessibleInterface *found = findAlert(node->child(i)))
                return found;
        }
        return nullptr;
    }

    static QString alertName(QWindow *window)
    {
        QAccessibleInterface *alert = findAlert(QAccessible::queryAccessibleInterface(window));
        return alert ? alert->text(QAccessible::Name) : QString();
    }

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
        QWindow *const window = mainWindow();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(!app.delegate().trayAvailable());
        QVERIFY(!app.delegate().trayIcon());
        QCOMPARE(window->property("trayAvailable").toBool(), false);

        // Wayland gives no positions: a window as tall as the output reads as
        // at its left edge, and must not be taken as tiled there.
        app.model().preferences().setAlignWindowWidth(true);
        const int outputHeight = window->screen()->availableGeometry().height();
        window->resize(879, outputHeight);
        QTRY_COMPARE(window->height(), outputHeight);
        QTRY_COMPARE(window->width(), 744);

        window->close();
        QTRY_COMPARE(quit.count(), 1);
        QVERIFY(!app.model().daemon().shuttingDown());
        QCOMPARE(services().size(), 1);
    }

    void alertsStandInsideTheShownWindow()
    {
        OrvaneLauncherApp app;
        QVERIFY(app.start());
        QWindow *const window = mainWindow();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));

        // The start-up warning (no notification server here) stands in the
        // window, not in a window of its own.
        QAccessibleInterface *alert = nullptr;
        QTRY_VERIFY((alert = findAlert(QAccessible::queryAccessibleInterface(window))));
        QCOMPARE(alert->text(QAccessible::Name), QStringLiteral("通知权限被禁用"));
        QVERIFY(QRect(QPoint(), window->size()).contains(alert->rect().translated(-window->position())));
        QVERIFY(QApplication::topLevelWidgets().isEmpty());

        // Later alerts wait their turn; texts are shown as they are.
        QFuture<int> first = app.alerts().confirm(
            QStringLiteral("删除隧道 blog?"), QStringLiteral("<b>不可撤销</b>"), { u"删除"_qs, u"取消"_qs });
        QFuture<void> second = app.alerts().warning(QStringLiteral("第二个"), QString());
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(alertName(window), QStringLiteral("删除隧道 blog?"));
        alert = findAlert(QAccessible::queryAccessibleInterface(window));
        QCOMPARE(alert->text(QAccessible::Description), QStringLiteral("<b>不可撤销</b>"));

        // The keys act on the button the focus is on, and it stays on the
        // alert's buttons; Escape answers an alert with one button.
        QTest::keyClick(window, Qt::Key_Tab);
        QTest::keyClick(window, Qt::Key_Tab);
        QTest::keyClick(window, Qt::Key_Tab);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(first.isFinished());
        QCOMPARE(first.result(), 1);
        QTRY_COMPARE(alertName(window), QStringLiteral("第二个"));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(second.isFinished());
        QVERIFY(!second.isCanceled());
        QTRY_VERIFY(!findAlert(QAccessible::queryAccessibleInterface(window)));
    }
};

QTEST_MAIN(TestWaylandSession)
#include "tst_waylandsession.moc"
