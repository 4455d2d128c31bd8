// The delegate's desktop behaviour with doubles for the system: the tray
// menu, hiding or quitting on close, width alignment, one launcher at a
// time, quitting.
#include "AppDelegate.h"
#include "DaemonHost.h"
#include "FakePlatform.h"
#include "LauncherModel.h"
#include "NodeModel.h"
#include "TunnelModel.h"
#include "WindowAlerts.h"
#include "WindowPlacement.h"
#include "WindowWidthAlignment.h"

#include <QAction>
#include <QMenu>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QWindow>
#include <QtTest>

class TestAppDelegate : public QObject {
    Q_OBJECT

private:
    struct Fixture {
        FakePlatform platform;
        LauncherModel model { platform.platform() };
        bool trayAvailable = true;
        AppDelegate delegate { model, model.daemon(), platform.processes, platform.alerts,
            [this] { return trayAvailable; } };
        QWindow window;
        QSignalSpy quit { &delegate, &AppDelegate::quit };

        Fixture()
        {
            window.resize(744, 500);
            delegate.attachMainWindow(&window);
        }
        QAction *item(int index) const { return delegate.statusMenu()->actions().at(index); }
    };

private Q_SLOTS:
    void alignedWidths_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("aligned");
        QTest::newRow("just under half a column") << 879.0 << 744.0;
        QTest::newRow("half a column rounds up") << 880.0 << 1016.0;
        QTest::newRow("two columns stay") << 744.0 << 744.0;
        QTest::newRow("never under two columns") << 300.0 << 744.0;
        QTest::newRow("four columns") << 1300.0 << 1288.0;
    }

    void alignedWidths()
    {
        QFETCH(double, width);
        QFETCH(double, aligned);
        QCOMPARE(WindowWidthAlignment::alignedWidth(width), aligned);
    }

    void windowSnapsWhenAlignmentIsOnAndWhenResizingSettles()
    {
        Fixture f;
        f.model.preferences().setAlignWindowWidth(false);
        f.window.resize(879, 500);
        QTest::qWait(400);
        QCOMPARE(f.window.width(), 879); // off: left as it is

        f.model.preferences().setAlignWindowWidth(true);
        QCOMPARE(f.window.width(), 744);
        QCOMPARE(f.window.sizeIncrement(), QSize(272, 1));
        QCOMPARE(f.window.baseSize(), QSize(200, 0));

        f.window.resize(900, 500);
        QTRY_COMPARE(f.window.width(), 1016);
    }

    void draggedWidthSnapsOnceTheDragIsOver()
    {
        Fixture f;
        auto send = [&f](QEvent::Type type) {
            QMouseEvent event(type, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&f.window, &event);
        };
        f.delegate.widthSnapper().dragStarted();
        send(QEvent::MouseButtonRelease); // Qt's own, as the drag starts
        // The compositor resizes to where the pointer is, and pauses with
        // it: nothing snaps under the held pointer.
        for (const int width : { 844, 874, 900 }) {
            f.window.resize(width, 500);
            QTest::qWait(300);
            QCOMPARE(f.window.width(), width);
        }
        send(QEvent::MouseMove); // the pointer is back: the drag is over
        QTRY_COMPARE(f.window.width(), 1016);

        // Later widths, not from a drag, snap when they settle again.
        f.window.resize(600, 500);
        QTRY_COMPARE(f.window.width(), 744);
    }

    // Alerts drawn in the window wait in line while it is shown; while it is
    // hidden or minimised they go to the separate alerts, as do another
    // window's.
    void windowAlertsInLineOnlyWhileTheWindowIsShown()
    {
        FakeAlerts separate;
        WindowAlerts alerts(separate);
        QWindow window;
        alerts.setWindow(&window);
        QSignalSpy changed(&alerts, &WindowAlerts::currentChanged);

        QFuture<void> hidden = alerts.warning(u"隐藏时"_qs, QString());
        QVERIFY(hidden.isFinished());
        QCOMPARE(separate.shown.size(), 1);
        QVERIFY(!alerts.isOpen());

        window.show();
        QFuture<int> first = alerts.confirm(u"删除隧道 blog?"_qs, u"<b>x</b>"_qs, { u"删除"_qs, u"取消"_qs });
        QFuture<void> second = alerts.warning(u"第二个"_qs, QString());
        QCOMPARE(separate.shown.size(), 1);
        QVERIFY(alerts.isOpen());
        QCOMPARE(alerts.title(), u"删除隧道 blog?"_qs);
        QCOMPARE(alerts.message(), u"<b>x</b>"_qs);
        QCOMPARE(alerts.kind(), WindowAlerts::Kind::Warning);
        QCOMPARE(changed.count(), 1);

        alerts.answer(2); // no such button: nothing happens
        QVERIFY(!first.isFinished());
        alerts.answer(1);
        QCOMPARE(first.result(), 1);
        QCOMPARE(alerts.title(), u"第二个"_qs);
        QCOMPARE(alerts.buttons(), QStringList { u"好"_qs });

        // Quitting closes them all, unanswered.
        alerts.closeAll();
        QVERIFY(second.isCanceled());
        QVERIFY(!alerts.isOpen());
        QCOMPARE(separate.closedAll, 1);

        window.showMinimized();
        QTRY_COMPARE(window.visibility(), QWindow::Minimized);
        alerts.critical(u"最小化时"_qs, QString(), {});
        QCOMPARE(separate.shown.size(), 2);
    }

    void placedByWindowManager_data()
    {
        QTest::addColumn<int>("states");
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<bool>("placed");
        const QRect middle(300, 200, 900, 600);
        QTest::newRow("free window") << int(Qt::WindowNoState) << middle << false;
        QTest::newRow("maximised") << int(Qt::WindowMaximized) << middle << true;
        QTest::newRow("full screen") << int(Qt::WindowFullScreen) << middle << true;
        QTest::newRow("tiled left") << int(Qt::WindowNoState) << QRect(0, 32, 960, 1048) << true;
        QTest::newRow("tiled right") << int(Qt::WindowNoState) << QRect(960, 32, 960, 1048) << true;
        QTest::newRow("tall but free") << int(Qt::WindowNoState) << QRect(300, 32, 900, 1048) << false;
        QTest::newRow("at the edge, not tall") << int(Qt::WindowNoState) << QRect(0, 32, 900, 700) << false;
    }

    void placedByWindowManager()
    {
        QFETCH(int, states);
        QFETCH(QRect, frame);
        const QRect workArea(0, 32, 1920, 1048); // a top panel of 32
        QTEST(
            WindowWidthAlignment::placedByWindowManager(Qt::WindowStates(states), frame, workArea), "placed");
    }

    void windowPositionsKnown_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("known");
        QTest::newRow("X11") << QStringLiteral("xcb") << true;
        QTest::newRow("offscreen") << QStringLiteral("offscreen") << true;
        QTest::newRow("Wayland") << QStringLiteral("wayland") << false;
        QTest::newRow("Wayland over EGL") << QStringLiteral("wayland-egl") << false;
    }

    void windowPositionsKnown()
    {
        QFETCH(QString, platform);
        QTEST(WindowPlacement::positionsKnown(platform), "known");
    }

    void maximisedWindowKeepsItsWidth()
    {
        Fixture f;
        f.window.setWindowStates(Qt::WindowMaximized);
        f.window.resize(900, 500);
        QTest::qWait(400);
        QCOMPARE(f.window.width(), 900);
    }

    void statusMenuItemsInOrder()
    {
        Fixture f;
        f.delegate.start();
        const QList<QAction *> items = f.delegate.statusMenu()->actions();
        QCOMPARE(items.size(), 4);
        QVERIFY(items.at(1)->isSeparator());
        QCOMPARE(items.at(2)->text(), QStringLiteral("退出"));
        QCOMPARE(items.at(2)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        QCOMPARE(items.at(3)->text(), QStringLiteral("彻底退出"));
        QCOMPARE(items.at(3)->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Q));
    }

    void showHideTitleFollowsTheWindow()
    {
        Fixture f;
        f.delegate.start();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QTRY_VERIFY(f.window.isActive());
        f.delegate.updateShowHideItem();
        QCOMPARE(f.item(0)->text(), QStringLiteral("隐藏"));

        f.item(0)->trigger();
        QTRY_COMPARE(f.item(0)->text(), QStringLiteral("显示"));
        f.item(0)->trigger();
        QTRY_VERIFY(f.window.isVisible() && f.window.visibility() != QWindow::Minimized);
    }

    // With a tray the window hides there; without one nothing could bring a
    // hidden or minimised window back on every compositor, so closing is the
    // plain quit and the service keeps running.
    void closingTheWindowHidesItOrQuits_data()
    {
        QTest::addColumn<bool>("trayAvailable");
        QTest::newRow("tray") << true;
        QTest::newRow("no tray") << false;
    }

    void closingTheWindowHidesItOrQuits()
    {
        QFETCH(bool, trayAvailable);
        Fixture f;
        f.trayAvailable = trayAvailable;
        f.platform.processes.running.insert(DaemonHost::serviceExecutable, 77);
        QCOMPARE(f.delegate.trayAvailable(), trayAvailable);
        f.delegate.start();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.window.close();
        if (trayAvailable) {
            QVERIFY(!f.window.isVisible());
            QCOMPARE(f.quit.count(), 0);
        } else {
            QVERIFY(f.window.visibility() != QWindow::Minimized);
            QCOMPARE(f.quit.count(), 1);
            QCOMPARE(f.platform.alerts.closedAll, 1);
        }
        QVERIFY(!f.model.daemon().shuttingDown());
        QVERIFY(f.platform.processes.isRunning(77));
    }

    // No icon without a tray host; one that arrives after the start gets the
    // icon, and from then on closing the window hides it there.
    void trayHostArrivingLaterGivesATrayIcon()
    {
        Fixture f;
        f.trayAvailable = false;
        QSignalSpy checked(&f.delegate, &AppDelegate::trayAvailabilityChecked);
        f.delegate.start();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QVERIFY(f.delegate.statusMenu());
        QVERIFY(!f.delegate.trayIcon());

        f.trayAvailable = true;
        f.delegate.followTrayAvailability();
        QSystemTrayIcon *icon = f.delegate.trayIcon();
        QVERIFY(icon);
        QVERIFY(icon->isVisible());
        QCOMPARE(icon->contextMenu(), f.delegate.statusMenu());
        QCOMPARE(checked.count(), 1);
        QCOMPARE(checked.first().first().toBool(), true);
        f.delegate.followTrayAvailability(); // asked again: still the one icon
        QCOMPARE(f.delegate.trayIcon(), icon);

        f.window.close();
        QVERIFY(!f.window.isVisible());
        QCOMPARE(f.quit.count(), 0);
    }

    // When the tray host leaves, the icon goes with it and a window hidden
    // there comes back, as nothing else could bring it; closing is then the
    // plain quit.
    void trayHostLeavingTakesTheIconAndBringsTheWindowBack()
    {
        Fixture f;
        QSignalSpy checked(&f.delegate, &AppDelegate::trayAvailabilityChecked);
        f.delegate.start();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QVERIFY(f.delegate.trayIcon());
        f.window.close();
        QVERIFY(!f.window.isVisible());

        f.trayAvailable = false;
        f.delegate.followTrayAvailability();
        QVERIFY(!f.delegate.trayIcon());
        QVERIFY(f.window.isVisible());
        QVERIFY(f.window.visibility() != QWindow::Minimized);
        QCOMPARE(checked.count(), 1);
        QCOMPARE(checked.first().first().toBool(), false);
        f.window.close();
        QCOMPARE(f.quit.count(), 1);
    }

    // A host coming or going while an older launcher is still being ended
    // shows nothing early: the start decides once it gets there.
    void trayHostChangeDuringTheStartWaitsForIt()
    {
        Fixture f;
        f.platform.processes.running.insert(AppDelegate::launcherExecutable, 4242);
        f.platform.processes.withoutHandler.insert(4242);
        f.delegate.start();
        f.trayAvailable = false;
        f.delegate.followTrayAvailability();
        QVERIFY(!f.window.isVisible());
        QVERIFY(!f.delegate.trayIcon());

        f.trayAvailable = true;
        f.platform.processes.withoutHandler.clear();
        QTRY_VERIFY(f.delegate.trayIcon());
        QVERIFY(f.window.isVisible());
    }

    void newerLauncherEndsEveryOlderOne()
    {
        Fixture f;
        f.platform.processes.running.insert(AppDelegate::launcherExecutable, 4242);
        f.platform.processes.running.insert(AppDelegate::launcherExecutable, 4243);
        f.delegate.start();
        QCOMPARE(f.platform.processes.terminated, (QList<qint64> { 4243, 4242 }));
        QCOMPARE(f.platform.alerts.shown.size(), 1);
        QCOMPARE(f.platform.alerts.shown.first().title, QStringLiteral("请不要重复开启启动器"));
        QCOMPARE(f.platform.alerts.shown.first().message, QStringLiteral("重复的实例已被强制结束"));
        QVERIFY(f.window.isVisible());
        QCOMPARE(f.quit.count(), 0);
    }

    // Of two launchers started together only the older one goes; the newer
    // one is the one that ends it.
    void newerLauncherIsLeftAlone()
    {
        Fixture f;
        f.platform.processes.running.insert(AppDelegate::launcherExecutable, 4242);
        f.platform.processes.newer.insert(4242);
        f.delegate.start();
        QVERIFY(f.platform.processes.terminated.isEmpty());
        QVERIFY(f.platform.processes.forced.isEmpty());
        QVERIFY(f.platform.alerts.shown.isEmpty());
        QVERIFY(f.window.isVisible());
    }

    // An older launcher that has only just started would die by SIGTERM's
    // default action; it is asked once its own handler is there, and this
    // one shows nothing until then.
    void olderLauncherStillStartingIsEndedOnceItHandlesTheSignal()
    {
        Fixture f;
        f.platform.processes.running.insert(AppDelegate::launcherExecutable, 4242);
        f.platform.processes.withoutHandler.insert(4242);
        f.delegate.start();
        QTest::qWait(200);
        QVERIFY(f.platform.processes.terminated.isEmpty());
        QVERIFY(!f.window.isVisible());
        QVERIFY(!f.delegate.statusMenu());

        f.platform.processes.withoutHandler.clear();
        QTRY_COMPARE(f.platform.processes.terminated, QList<qint64> { 4242 });
        QVERIFY(f.platform.processes.forced.isEmpty());
        QVERIFY(f.window.isVisible());
        QVERIFY(f.delegate.statusMenu());
    }

    // The tray icon costs D-Bus calls and a widget menu that the window does
    // not need to draw, so with a Qt Quick window it waits for the first frame.
    void trayIconFollowsTheFirstFrameOfAQuickWindow()
    {
        // Draws without a GPU, as the offscreen platform has none.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        Fixture f;
        QQuickWindow window;
        window.resize(744, 500);
        f.delegate.attachMainWindow(&window);
        QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
        f.delegate.start();
        QVERIFY(window.isVisible());
        QVERIFY(!f.delegate.statusMenu());
        QTRY_VERIFY(f.delegate.statusMenu());
        QVERIFY(!frames.isEmpty());
    }

    // Started hidden, the window stays out of sight in the tray, built at
    // once as no frame will come; where there is no tray to bring it back
    // from, the launcher quits the way closing the window does.
    void hiddenStartKeepsTheWindowOutOfSight_data()
    {
        QTest::addColumn<bool>("tray");
        QTest::newRow("tray") << true;
        QTest::newRow("no tray") << false;
    }

    void hiddenStartKeepsTheWindowOutOfSight()
    {
        QFETCH(bool, tray);
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        Fixture f;
        f.trayAvailable = tray;
        QQuickWindow window;
        f.delegate.attachMainWindow(&window);
        f.delegate.start(AppDelegate::WindowAtStart::Hidden);
        QVERIFY(!window.isVisible());
        if (!tray) {
            QCOMPARE(f.quit.count(), 1);
            QVERIFY(!f.model.daemon().shuttingDown());
            QVERIFY(!f.delegate.statusMenu());
            return;
        }
        QCOMPARE(f.quit.count(), 0);
        QVERIFY(f.delegate.statusMenu());
        QCOMPARE(f.item(0)->text(), QStringLiteral("显示"));

        f.item(0)->trigger();
        QTRY_VERIFY(window.isVisible() && window.visibility() != QWindow::Minimized);
    }

    void launcherThatCannotBeEndedMakesUsQuit()
    {
        Fixture f;
        f.platform.processes.running.insert(AppDelegate::launcherExecutable, 4242);
        f.platform.processes.refuseTerminate = true;
        f.platform.processes.refuseForce = true;
        f.delegate.start();
        QCOMPARE(f.platform.alerts.shown.first().title, QStringLiteral("启动器已在运行"));
        QCOMPARE(f.platform.alerts.shown.first().message,
            QStringLiteral("请在菜单栏寻找启动器图标, 不要重复开启启动器"));
        QTRY_COMPARE(f.quit.count(), 1);
        // Neither the window nor the tray icon ever showed.
        QVERIFY(!f.window.isVisible());
        QVERIFY(!f.delegate.statusMenu());
    }

    void quitClosesOpenAlerts()
    {
        Fixture f;
        f.delegate.start();
        QCOMPARE(f.platform.alerts.closedAll, 0);
        f.delegate.requestQuit();
        QCOMPARE(f.platform.alerts.closedAll, 1);
        QCOMPARE(f.quit.count(), 1);
    }

    void plainQuitLeavesTheServiceAlone()
    {
        Fixture f;
        f.platform.processes.running.insert(DaemonHost::serviceExecutable, 77);
        f.delegate.start();
        f.item(2)->trigger();
        QCOMPARE(f.quit.count(), 1);
        QVERIFY(f.platform.processes.isRunning(77));
        QVERIFY(!f.model.daemon().shuttingDown());
    }

    void fullQuitWaitsForTheServiceAndAnswersOtherQuitsLater()
    {
        Fixture f;
        f.platform.processes.running.insert(DaemonHost::serviceExecutable, 77);
        f.delegate.start();
        QTRY_COMPARE(f.model.daemon().process(), std::optional<qint64>(77));

        f.item(3)->trigger();
        QVERIFY(!f.item(2)->isEnabled());
        QVERIFY(!f.item(3)->isEnabled());
        QVERIFY(f.model.daemon().shuttingDown());
        f.delegate.requestQuit(); // e.g. an update asking to quit meanwhile
        QTest::qWait(300);
        QCOMPARE(f.quit.count(), 0);
        QCOMPARE(f.platform.alerts.closedAll, 0);

        f.platform.processes.remove(77); // the service ends
        QTRY_COMPARE(f.quit.count(), 1);
        QCOMPARE(f.platform.alerts.closedAll, 1);
        QVERIFY(f.model.daemon().shutdownComplete());
        QCOMPARE(f.platform.workspace.starts, 0);
    }

    void secondFullQuitWaitsForTheFirst()
    {
        // The window's quits stay usable while the service shuts down.
        Fixture f;
        f.platform.processes.running.insert(DaemonHost::serviceExecutable, 77);
        f.delegate.start();
        QTRY_COMPARE(f.model.daemon().process(), std::optional<qint64>(77));

        f.delegate.quitFully();
        f.delegate.quitFully();
        f.platform.processes.remove(77);
        QTRY_COMPARE(f.quit.count(), 1);
        QTest::qWait(300);
        QCOMPARE(f.quit.count(), 1);
    }
};

QTEST_MAIN(TestAppDelegate)
#include "tst_appdelegate.moc"
