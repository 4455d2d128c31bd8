// The tray menu's starred tunnels, its tooltip and its icon, over the real
// model: which tunnels show and in what order, what a click sends, and that a
// check follows the service rather than the click.
#include "AppDelegate.h"
#include "FakePlatform.h"
#include "FakeVelmuxServer.h"
#include "LauncherModel.h"
#include "TrayIconStatus.h"
#include "TrayTunnelSection.h"
#include "TunnelModel.h"
#include "VelmuxServiceAsyncClient.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

namespace {

// Feeds tunnels, stars and connection state into a real LauncherModel and reads back the menu, the
// tooltip and the icon. Fixture joins a TrayTunnelSection to a plain QMenu; its fill stores the
// records, stars some, connects and then refreshes, so the menu can be read at once. Later changes
// are applied through the event loop, which is why the tests wait for them with QTRY macros.
// Clicks travel the other way, as requests to a fake server, and the check moves only when the
// store gets a new record. Two tests build a whole AppDelegate to cover the real menu and tray
// icon.
Tunnel makeTunnel(int id, const QString &name, bool enabled = false, Tunnel::State state = Tunnel::IDLE)
{
    Tunnel tunnel;
    tunnel.set_id(id);
    tunnel.set_name(name.toStdString());
    tunnel.set_type("tcp");
    tunnel.set_enabled(enabled);
    tunnel.set_state(state);
    return tunnel;
}

// Members are built in this order and destroyed in reverse: the model needs the platform, and the
// section needs the menu, the separator and the model, so it must stay last.
struct Fixture {
    FakePlatform platform;
    LauncherModel model { platform.platform() };
    QMenu menu;
    QAction *showHide = menu.addAction(QStringLiteral("显示"));
    QAction *separator = menu.addSeparator();
    QAction *quit = menu.addAction(QStringLiteral("退出"));
    // The section's items stand after this separator's place in the menu. A second separator shows
    // only while there are items: with no star the texts are 显示, ---, 退出.
    TrayTunnelSection section { menu, separator, model.tunnels(), model.tunnelStore(), model.service() };

    // Tunnels named after their ids ("t1", "t2", ...), the given ones starred.
    void fill(int count, const QList<int> &starred)
    {
        // Even ids are enabled and odd ones are not, so t2 and t4 start checked while t1 and t3
        // start unchecked. Several tests rely on this.
        for (int id = 1; id <= count; ++id)
            model.tunnelStore().appendTunnel(makeTunnel(id, QStringLiteral("t%1").arg(id), id % 2 == 0));
        // The set forgets the order of the list, so the order in the menu can come only from the
        // section's sorting.
        model.tunnels().setStarredTunnelIDs(QSet<qint32>(starred.begin(), starred.end()));
        model.service().setConnected(true);
        // Builds the items now; without it a test would have to wait for the queued update before
        // reading them.
        section.refresh();
    }
    QStringList texts() const
    {
        QStringList texts;
        for (const QAction *item : menu.actions())
            texts.append(item->isSeparator() ? QStringLiteral("---") : item->text());
        return texts;
    }
};

} // namespace

class TestTrayMenu : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void starredTunnelsInTheTabsOrder_data()
    {
        QTest::addColumn<int>("tunnels");
        QTest::addColumn<QList<int>>("starred");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QStringList>("expected");
        const QString sep = QStringLiteral("---");
        // The stars are given as 10, 2, 1. Comparing names as plain text would put t10 before t2;
        // natural order reads the digits as numbers.
        QTest::newRow("natural name order") << 12 << QList<int> { 10, 2, 1 } << false
                                            << QStringList { "显示", sep, "t1", "t2", "t10", sep, "退出" };
        QTest::newRow("descending") << 12 << QList<int> { 10, 2, 1 } << true
                                    << QStringList { "显示", sep, "t10", "t2", "t1", sep, "退出" };
        // Eleven stars are one over the limit: t1 to t10 show, and t11 gives way to the 更多...
        // item.
        QTest::newRow("ten at most, then more")
            << 12 << QList<int> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } << false
            << QStringList { "显示", sep, "t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9", "t10",
                   "更多...", sep, "退出" };
        QTest::newRow("exactly ten, no more") << 12 << QList<int> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 } << false
                                              << QStringList { "显示", sep, "t1", "t2", "t3", "t4", "t5",
                                                     "t6", "t7", "t8", "t9", "t10", sep, "退出" };
        QTest::newRow("nothing starred")
            << 12 << QList<int> {} << false << QStringList { "显示", sep, "退出" };
        // Id 99 has no record among the three tunnels, so the star yields neither an item nor the
        // second separator.
        QTest::newRow("a star of a tunnel the service does not have")
            << 3 << QList<int> { 99 } << false << QStringList { "显示", sep, "退出" };
    }

    void starredTunnelsInTheTabsOrder()
    {
        QFETCH(int, tunnels);
        QFETCH(QList<int>, starred);
        QFETCH(bool, descending);
        Fixture f;
        f.model.tunnels().setTunnelSortDescending(descending);
        // The tab's filters narrow the grid, not the tray.
        f.model.tunnels().setTunnelFilter(QStringLiteral("nothing matches this"));
        f.fill(tunnels, starred);
        QTEST(f.texts(), "expected");
    }

    void sectionFollowsStarsAndRecords()
    {
        Fixture f;
        f.fill(5, { 3 });
        QCOMPARE(f.texts(), (QStringList { "显示", "---", "t3", "---", "退出" }));
        // tunnelItems holds only the tunnels, so index 0 is t3 and not the first entry of the
        // menu.
        QCOMPARE(f.section.tunnelItems().at(0)->isChecked(), false);

        f.model.tunnels().toggleTunnelStar(4); // applied in the queued step
        QTRY_COMPARE(f.texts(), (QStringList { "显示", "---", "t3", "t4", "---", "退出" }));
        QCOMPARE(f.section.tunnelItems().at(1)->isChecked(), true); // t4 is enabled

        // A renamed tunnel moves to its new place; a new record's check shows.
        Tunnel renamed = makeTunnel(3, QStringLiteral("t9"), true);
        // The id stays 3, so the star still applies; only the name changes, and t9 sorts after t4.
        f.model.tunnelStore().updateTunnel(renamed);
        QTRY_COMPARE(f.texts(), (QStringList { "显示", "---", "t4", "t9", "---", "退出" }));
        QCOMPARE(f.section.tunnelItems().at(1)->isChecked(), true);

        // Tunnel 4 is still starred here; losing its record is enough to remove the item.
        f.model.tunnelStore().deleteTunnel(4);
        QTRY_COMPARE(f.texts(), (QStringList { "显示", "---", "t9", "---", "退出" }));
        f.model.tunnels().toggleTunnelStar(3);
        QTRY_COMPARE(f.texts(), (QStringList { "显示", "---", "退出" }));
    }

    void hiddenWithoutAConnection()
    {
        Fixture f;
        f.fill(3, { 1, 2 });
        QCOMPARE(f.section.tunnelItems().size(), 2);
        // Stars and records stay in the model, so reconnecting brings both items back without
        // another fill.
        f.model.service().setConnected(false);
        QTRY_COMPARE(f.texts(), (QStringList { "显示", "---", "退出" }));
        f.model.service().setConnected(true);
        QTRY_COMPARE(f.section.tunnelItems().size(), 2);
    }

    void ampersandInANameIsShownAsIs()
    {
        Fixture f;
        f.model.tunnelStore().appendTunnel(makeTunnel(1, QStringLiteral("R&D")));
        f.model.tunnels().setStarredTunnelIDs({ 1 });
        f.model.service().setConnected(true);
        f.section.refresh();
        // QMenu takes a single ampersand as a shortcut marker and hides it; a doubled one is drawn
        // as one.
        QCOMPARE(f.section.tunnelItems().at(0)->text(), QStringLiteral("R&&D"));
    }

    void clickSendsOneRequestAndTheCheckFollowsTheService()
    {
        QTemporaryDir dir;
        const QString socket = dir.filePath(QStringLiteral("s.sock"));
        // Created before the client opens the socket, and declared before the fixture so that it
        // outlives the client.
        FakeVelmuxServer server(socket);
        Fixture f;
        QString error;
        f.model.commands().setRpc(VelmuxServiceAsyncClient::open(socket, &error));
        QVERIFY2(f.model.commands().rpc(), qPrintable(error));
        f.fill(3, { 1 });
        QAction *item = f.section.tunnelItems().at(0);
        QVERIFY(!item->isChecked());

        // A checkable QAction flips itself when triggered, so the section has to undo that for the
        // check to stay off.
        item->trigger();
        QVERIFY(!item->isChecked()); // only the service's report moves it
        // Only the id and the enabled flag are set. Comparing the serialized bytes therefore also
        // fails if the click sends the name, the type or another field.
        TunnelUpdate expected;
        expected.set_action(TunnelUpdate::Update);
        expected.mutable_tunnel()->set_id(1);
        expected.mutable_tunnel()->set_enabled(true);
        QTRY_COMPARE_WITH_TIMEOUT(server.updateTunnelRequests().size(), 1, 10000);
        QCOMPARE(server.updateTunnelRequests().at(0).SerializeAsString(), expected.SerializeAsString());
        // Leaves time for a second request to arrive; without the pause, a duplicate could come
        // after the count was read.
        QTest::qWait(100);
        QCOMPARE(server.updateTunnelRequests().size(), 1);
        QVERIFY(!item->isChecked());

        // Plays the part of the service's report. The item pointer from before is used again, so
        // the section must update the existing action and not replace it.
        f.model.tunnelStore().updateTunnel(makeTunnel(1, QStringLiteral("t1"), true));
        QTRY_VERIFY(item->isChecked());
        f.model.commands().rpc()->close();
    }

    void clickWithoutAConnectionSendsNothingAndKeepsTheCheck()
    {
        Fixture f;
        // fill marks the service as connected, but no rpc was set on the commands, so the click
        // has nothing to send through. t2 is even and so starts checked.
        f.fill(3, { 2 });
        QAction *item = f.section.tunnelItems().at(0);
        QVERIFY(item->isChecked());
        item->trigger();
        QVERIFY(item->isChecked());
        QVERIFY(f.platform.alerts.shown.isEmpty()); // as the card's switch: no alert
    }

    void moreShowsTheStarredTunnelsOnTheTunnelTab()
    {
        FakePlatform platform;
        LauncherModel model(platform.platform());
        AppDelegate delegate(model, model.daemon(), platform.processes, platform.alerts, [] { return true; });
        QWindow window;
        delegate.attachMainWindow(&window);
        delegate.start();
        QTRY_VERIFY(delegate.statusMenu());
        for (int id = 1; id <= 11; ++id)
            model.tunnelStore().appendTunnel(makeTunnel(id, QStringLiteral("t%1").arg(id)));
        model.tunnels().setStarredTunnelIDs({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 });
        model.service().setConnected(true);
        delegate.tunnelSection()->refresh();
        const QList<QAction *> items = delegate.statusMenu()->actions();
        // Two entries come before the ten tunnels, so 更多... is at index 1 + 1 + 10 = 12, with
        // three entries after it: 16 in all.
        QCOMPARE(items.size(), 1 + 1 + 10 + 1 + 3);
        QCOMPARE(items.at(12)->text(), QStringLiteral("更多..."));
        // Hidden first, so that its being visible at the end can only come from the click.
        window.hide();
        QSignalSpy tabs(&model.view(), &ViewState::tabRequested);

        items.at(12)->trigger();
        QVERIFY(model.tunnels().tunnelStarFilter());
        QCOMPARE(tabs.size(), 1);
        QCOMPARE(tabs.at(0).at(0).toInt(), int(ViewState::Tunnel));
        QTRY_VERIFY(window.isVisible());
    }

    void tooltipCountsRunningTunnelsAndTheIconIsMutedOffline()
    {
        FakePlatform platform;
        LauncherModel model(platform.platform());
        TrayIconStatus status(model.tunnelStore(), model.service());
        QSignalSpy changed(&status, &TrayIconStatus::changed);
        QCOMPARE(status.toolTip(), QStringLiteral("Orvane Launcher"));
        // Taken before connecting, to compare with the online picture below.
        const QImage offline = status.icon().pixmap(22, 22).toImage();

        model.service().setConnected(true);
        model.tunnelStore().appendTunnel(makeTunnel(1, QStringLiteral("a"), true, Tunnel::RUNNING));
        // STARTED does not count as running: with a and c RUNNING the tooltip says 2, and it says
        // 3 once b is updated.
        model.tunnelStore().appendTunnel(makeTunnel(2, QStringLiteral("b"), true, Tunnel::STARTED));
        model.tunnelStore().appendTunnel(makeTunnel(3, QStringLiteral("c"), true, Tunnel::RUNNING));
        model.tunnelStore().appendTunnel(makeTunnel(4, QStringLiteral("d"), false));
        QTRY_COMPARE(status.toolTip(), QStringLiteral("Orvane Launcher — 2 条隧道运行中"));
        model.tunnelStore().updateTunnel(makeTunnel(2, QStringLiteral("b"), true, Tunnel::RUNNING));
        QTRY_COMPARE(status.toolTip(), QStringLiteral("Orvane Launcher — 3 条隧道运行中"));

        // The muted picture is the same picture, fainter.
        const QImage online = status.icon().pixmap(22, 22).toImage();
        QCOMPARE(online.size(), offline.size());
        int onlineAlpha = 0;
        int offlineAlpha = 0;
        // Adds up the opacity of both pictures over the same pixels, which needs the equal sizes
        // checked above.
        for (int y = 0; y < online.height(); ++y) {
            for (int x = 0; x < online.width(); ++x) {
                onlineAlpha += qAlpha(online.pixel(x, y));
                offlineAlpha += qAlpha(offline.pixel(x, y));
            }
        }
        // Rules out a fully transparent online icon, against which the comparison of the two sums
        // would mean nothing.
        QVERIFY(onlineAlpha > 0);
        QVERIFY(offlineAlpha < onlineAlpha / 2);

        QVERIFY(changed.size() > 0);
        model.service().setConnected(false);
        // Compared without waiting, so the tooltip must be right as soon as the connection is
        // gone. The three running records are still in the store but no longer counted.
        QCOMPARE(status.toolTip(), QStringLiteral("Orvane Launcher"));
    }

    void trayIconShowsTheStatus()
    {
        FakePlatform platform;
        LauncherModel model(platform.platform());
        AppDelegate delegate(model, model.daemon(), platform.processes, platform.alerts, [] { return true; });
        // No window is attached in this test; the tray icon has to exist without one.
        delegate.start(AppDelegate::WindowAtStart::Hidden);
        QVERIFY(delegate.trayIcon());
        QCOMPARE(delegate.trayIcon()->toolTip(), QStringLiteral("Orvane Launcher"));
        model.service().setConnected(true);
        model.tunnelStore().appendTunnel(makeTunnel(1, QStringLiteral("a"), true, Tunnel::RUNNING));
        QTRY_COMPARE(delegate.trayIcon()->toolTip(), QStringLiteral("Orvane Launcher — 1 条隧道运行中"));
    }
};

QTEST_MAIN(TestTrayMenu)
#include "tst_traymenu.moc"
