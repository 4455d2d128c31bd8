/*
 * Checks the launcher's model through its parts: preferences, tunnel list, nodes, logs, notices,
 * popup and commands. Most tests prepare a FakePlatform, build a LauncherModel on it and drive the
 * parts directly with no service behind them; the platform is declared first so that it outlives
 * the model. Settings pass through the platform's defaults into an INI file, and a restart is
 * played by destroying the model, calling reopenDefaults() and building another. Part of the work
 * is left to a later turn of the event loop, so a plain compare states what holds at once and a
 * QTRY macro what follows. One test instead connects a client to a fake server on a local socket.
 */
#include "FakePlatform.h"
#include "FakeVelmuxServer.h"
#include "LauncherModel.h"
#include "NodeModel.h"
#include "TunnelModel.h"

#include <QFile>
#include <QQmlEngine>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The class has no members: each test builds its own platform and model, and what it sets up ends
// with it.
class TestLauncherModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Quitting while a configuration that waited for an earlier one is on
    // its way: the calls end as the model goes, and their outcome must not
    // reach the part of the model that is already gone.
    void goesWhileAWaitingConfigurationIsSent()
    {
        // The directory sits directly under /tmp because a Unix socket path may have only about a
        // hundred characters, and the usual temporary directory can be too long for that.
        QTemporaryDir dir(QStringLiteral("/tmp/orvane-model-XXXXXX"));
        const QString socket = dir.filePath(QStringLiteral("s.sock"));
        FakeVelmuxServer server(socket);
        // Must come before the first applyConfig(), or the server could answer at once and no
        // second configuration would ever have to wait.
        server.holdUpdateConfig();
        FakePlatform platform;
        auto model = std::make_unique<LauncherModel>(platform.platform());
        QString error;
        // The client is handed over directly, so the test does not depend on how the model finds a
        // service by itself.
        model->commands().setRpc(VelmuxServiceAsyncClient::open(socket, &error));
        QVERIFY2(model->commands().rpc(), qPrintable(error));

        // The first call goes out and the second has to wait for it: the server sees one request
        // until that one is answered.
        model->commands().applyConfig();
        model->commands().applyConfig();
        QTRY_COMPARE_WITH_TIMEOUT(server.updateConfigRequests().size(), 1, 10000);
        // Answering the first request releases the waiting configuration. Its own request is left
        // unanswered, so a call is in flight when the model goes.
        server.answerUpdateConfig(1);
        QTRY_COMPARE_WITH_TIMEOUT(server.updateConfigRequests().size(), 2, 10000);
        // Server and platform are still alive here, so only the model disappears under the call.
        // Nothing is compared afterwards: the test passes if the teardown neither crashes nor
        // hangs.
        model.reset();
    }

    // Pins what a user gets with no stored settings and no service. Changing a default in the
    // model means changing it here too.
    void freshInstallation()
    {
        FakePlatform platform;
        LauncherModel model(platform.platform());
        QCOMPARE(model.preferences().notificationMode(), 0);
        QCOMPARE(model.preferences().advancedMode(), false);
        QCOMPARE(model.preferences().alignWindowWidth(), true);
        QCOMPARE(model.preferences().logFontSize(), 12.0);
        QCOMPARE(model.preferences().logTextWrapping(), true);
        QCOMPARE(model.tunnels().tunnelSortField(), TunnelSortField::Name);
        QCOMPARE(model.tunnels().tunnelSortDescending(), false);
        QCOMPARE(model.tunnels().tunnelSortStarredFirst(), true);
        QVERIFY(model.tunnels().starredTunnelIDs().isEmpty());
        // This one is not a stored preference: it mirrors the login item of the system, which is
        // off in a new FakePlatform.
        QCOMPARE(model.preferences().launchAtLogin(), false);
        QVERIFY(!model.service().connected());
        QVERIFY(!model.service().connectionError());
        QVERIFY(model.view().noticeMessage().isNull());
        QVERIFY(!model.view().popupContent());
        QVERIFY(!model.commands().rpc());
        QCOMPARE(model.service().bundledComponentCheckState(), BundledComponentCheckState::Initial);
        QCOMPARE(model.service().user().status(), User::Unknown);
        QCOMPARE(model.service().update().status(), SoftwareUpdate::NoUpdate);
        QVERIFY(model.tunnelStore().tunnels().isEmpty() && model.service().nodes().nodes().isEmpty()
            && model.logs().records().empty());
        QVERIFY(model.tunnels().tunnelFilter().isEmpty());
        QCOMPARE(model.tunnels().tunnelStateFilter(), TunnelStateFilter::All);
        QCOMPARE(model.tunnels().tunnelTypeFilter(), TunnelTypeFilter::All);
        QVERIFY(!model.tunnels().tunnelStarFilter());
        // The mode is written back at start and permission asked for.
        // The file follows on the writer thread, so wait for it.
        QTRY_VERIFY(QSettings(platform.settingsPath, QSettings::IniFormat).contains("notificationMode"));
        // toInt() gives 0 for a missing key as well, so it is the contains() check before this
        // line that proves the mode was written.
        QCOMPARE(QSettings(platform.settingsPath, QSettings::IniFormat).value("notificationMode").toInt(), 0);
        // Mode 0 shows notifications, so the start asks once. With mode 1 stored it does not ask,
        // as startWithNotificationsOffNeverAsks() checks.
        QCOMPARE(platform.notifications.permissionRequests, 1);
        QVERIFY(platform.alerts.shown.isEmpty());
    }

    void launchAtLoginReadFromSystem()
    {
        FakePlatform platform;
        // Set before the model is built, which takes the state over in its constructor: the check
        // follows without any wait.
        platform.loginItem.enabled = true;
        LauncherModel model(platform.platform());
        QVERIFY(model.preferences().launchAtLogin());
    }

    void preferencesSurviveRestart()
    {
        FakePlatform platform;
        {
            // Each preference and sort setting gets a value other than its default, for example
            // 14.5 instead of 12.0, so a value that was lost and fell back to the default cannot
            // pass as restored.
            LauncherModel model(platform.platform());
            model.preferences().setNotificationMode(2);
            model.preferences().setAdvancedMode(true);
            model.preferences().setAlignWindowWidth(false);
            model.preferences().setLogFontSize(14.5);
            model.preferences().setLogTextWrapping(false);
            model.tunnels().setTunnelSortField(TunnelSortField::Type);
            model.tunnels().setTunnelSortDescending(true);
            model.tunnels().setTunnelSortStarredFirst(false);
            model.tunnels().toggleTunnelStar(30);
            model.tunnels().toggleTunnelStar(-4);
            model.tunnels().toggleTunnelStar(7);
            model.tunnels().setTunnelFilter(QStringLiteral("web"));
            model.tunnels().setTunnelStarFilter(true);
        }
        // The first model went with the block above, so it can write nothing more. Reopening makes
        // the second model start from the file and not from values held in memory.
        platform.reopenDefaults();
        const QSettings file(platform.settingsPath, QSettings::IniFormat);
        QCOMPARE(file.value("tunnelSortField").toString(), QStringLiteral("type"));
        // Stars were set in the order 30, -4, 7 and are stored by number. Sorting them as text
        // would put "30" before "7".
        QCOMPARE(file.value("starredTunnelIDs").toStringList(), QStringList({ "-4", "7", "30" }));

        LauncherModel model(platform.platform());
        QCOMPARE(model.preferences().notificationMode(), 2);
        QCOMPARE(model.preferences().advancedMode(), true);
        QCOMPARE(model.preferences().alignWindowWidth(), false);
        QCOMPARE(model.preferences().logFontSize(), 14.5);
        QCOMPARE(model.preferences().logTextWrapping(), false);
        QCOMPARE(model.tunnels().tunnelSortField(), TunnelSortField::Type);
        QCOMPARE(model.tunnels().tunnelSortDescending(), true);
        QCOMPARE(model.tunnels().tunnelSortStarredFirst(), false);
        QCOMPARE(model.tunnels().starredTunnelIDs(), QSet<qint32>({ -4, 7, 30 }));
        // Filters start afresh.
        QVERIFY(model.tunnels().tunnelFilter().isEmpty());
        QVERIFY(!model.tunnels().tunnelStarFilter());
    }

    // Each row holds settings text as it might stand in the file, then what a model started on it
    // must report. The keys a row leaves out have to give their defaults.
    void storedForms_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<TunnelSortField>("sortField");
        QTest::addColumn<QSet<qint32>>("stars");
        QTest::addColumn<bool>("advancedMode");
        QTest::addColumn<double>("logFontSize");

        // "size" is no sort field, so Name stands in. Of the stars, "abc" is no number,
        // 99999999999 is above the qint32 limit of 2147483647 and the second 3 is a duplicate,
        // which leaves 1, 2 and 3.
        QTest::newRow("unknown sort field, mixed stars")
            << QByteArray("tunnelSortField=size\nstarredTunnelIDs=3, abc, 1, 3, 99999999999, 2\n")
            << TunnelSortField::Name << QSet<qint32> { 1, 2, 3 } << false << 12.0;
        QTest::newRow("raw value is case-sensitive")
            << QByteArray("tunnelSortField=Node\n") << TunnelSortField::Name << QSet<qint32> {} << false
            << 12.0;
        // Without a comma QSettings reads a plain string, not a list, so a single star needs to be
        // understood in that form too.
        QTest::newRow("known sort field, single star")
            << QByteArray("tunnelSortField=node\nstarredTunnelIDs=42\n") << TunnelSortField::Node
            << QSet<qint32> { 42 } << false << 12.0;
        // The default of 12.0 applies only when the key is missing. A value that is present but no
        // number reads as 0.0.
        QTest::newRow("values of the wrong kind read as false and 0")
            << QByteArray("advancedMode=maybe\nlogFontSize=large\n") << TunnelSortField::Name
            << QSet<qint32> {} << false << 0.0;
        QTest::newRow("true and numbers") << QByteArray("advancedMode=true\nlogFontSize=13\n")
                                          << TunnelSortField::Name << QSet<qint32> {} << true << 13.0;
    }

    void storedForms()
    {
        QFETCH(QByteArray, ini);
        FakePlatform platform;
        QFile file(platform.settingsPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Keys without a group belong to the [General] section in the INI format of QSettings.
        file.write("[General]\n" + ini);
        file.close();
        // The platform had its defaults open before this file was written, so they must be opened
        // again to see it.
        platform.reopenDefaults();

        LauncherModel model(platform.platform());
        QTEST(model.tunnels().tunnelSortField(), "sortField");
        QTEST(model.tunnels().starredTunnelIDs(), "stars");
        QTEST(model.preferences().advancedMode(), "advancedMode");
        QTEST(model.preferences().logFontSize(), "logFontSize");
    }

    void setterStoresBeforePublishing()
    {
        FakePlatform platform;
        LauncherModel model(platform.platform());
        // Filled by the slot while the signal is being emitted. If the setter announced the new
        // field before storing it, this would hold the old value, or nothing, instead of "id".
        QString storedWhenAnnounced;
        connect(&model.tunnels(), &TunnelListModel::tunnelSortFieldChanged, this,
            [&] { storedWhenAnnounced = platform.defaults->stringValue(QStringLiteral("tunnelSortField")); });
        model.tunnels().setTunnelSortField(TunnelSortField::Id);
        QCOMPARE(storedWhenAnnounced, QStringLiteral("id"));
    }

    void toggleStarTwiceRestores()
    {
        FakePlatform platform;
        LauncherModel model(platform.platform());
        model.tunnels().toggleTunnelStar(5);
        // The stored list is kept as well as the set, since a toggle that restored the set but not
        // the file would show only after a restart.
        const QVariantList before = platform.defaults->arrayValue(QStringLiteral("starredTunnelIDs"));
        QSignalSpy changed(&model.tunnels(), &TunnelListModel::starredTunnelIDsChanged);
        model.tunnels().toggleTunnelStar(8);
        model.tunnels().toggleTunnelStar(8);
        // Each toggle announces itself, also the one that leads back to the earlier set.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(model.tunnels().starredTunnelIDs(), QSet<qint32> { 5 });
        QCOMPARE(platform.defaults->arrayValue(QStringLiteral("starredTunnelIDs")), before);
    }

    void destroyedPopupEmptiesTheSlot()
    {
        FakePlatform platform;
        LauncherModel model(platform.platform());
        QQmlEngine engine;
        // Created on the heap because the test deletes it while it is shown. The view refers to
        // the popup but does not keep it alive.
        auto *content = new QQmlComponent(&engine);
        model.view().setPopupContent(content);
        QSignalSpy changed(&model.view(), &ViewState::popupContentChanged);
        delete content;
        QCOMPARE(changed.count(), 1);
        QVERIFY(!model.view().popupContent());

        // A replaced popup going away later leaves the new one alone.
        auto *first = new QQmlComponent(&engine);
        QQmlComponent second(&engine);
        model.view().setPopupContent(first);
        model.view().setPopupContent(&second);
        changed.clear();
        // The first popup is no longer the current one. Emptying the slot on its destruction
        // without comparing the two would close the second.
        delete first;
        QCOMPARE(changed.count(), 0);
        QCOMPARE(model.view().popupContent(), &second);
        // Locals are destroyed in reverse order, so the second popup would go before the model
        // while still in the slot. Clearing it first keeps the end of the test quiet.
        model.view().setPopupContent(nullptr);
    }

    void secondNoticeGetsFullTime()
    {
        FakePlatform platform;
        LauncherModel model(platform.platform());
        model.view().showNotice(QStringLiteral("first"));
        // With the first notice at 0 s and the second at 1 s, the check below falls at 3 s, when
        // the second is only 2 s old. It then has until 6 s to disappear.
        QTest::qWait(1000);
        model.view().showNotice(QStringLiteral("second"));
        QCOMPARE(model.view().noticeGeneration(), 2);
        // The first notice's timer fires about now and must leave the second.
        QTest::qWait(2000);
        QCOMPARE(model.view().noticeMessage(), QStringLiteral("second"));
        QTRY_VERIFY_WITH_TIMEOUT(model.view().noticeMessage().isNull(), 3000);
    }

    void permissionAskedForShownModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("requests");
        QTest::newRow("all") << 0 << 1;
        QTest::newRow("none") << 1 << 0;
        QTest::newRow("warnings only") << 2 << 1;
    }

    // Setting a mode asks for permission if that mode shows anything, whether or not the mode is a
    // new one.
    void permissionAskedForShownModes()
    {
        QFETCH(int, mode);
        FakePlatform platform;
        LauncherModel model(platform.platform());
        // The constructor has already asked once for the default mode 0. Without this reset, row
        // "all" would count 3 requests and not 2.
        platform.notifications.permissionRequests = 0;
        QSignalSpy changed(&model.preferences(), &Preferences::notificationModeChanged);
        model.preferences().setNotificationMode(mode);
        model.preferences().setNotificationMode(mode); // the same value again asks again
        QFETCH(int, requests);
        QCOMPARE(platform.notifications.permissionRequests, 2 * requests);
        // The setter announces an unchanged value too, so a listener cannot take the signal as
        // proof of a change.
        QCOMPARE(changed.count(), 2);
    }

    void startWithNotificationsOffNeverAsks()
    {
        FakePlatform platform;
        // Stored before the model exists, because the question about permission belongs to the
        // start.
        platform.defaults->setValue(QStringLiteral("notificationMode"), 1);
        LauncherModel model(platform.platform());
        QCOMPARE(model.preferences().notificationMode(), 1);
        QCOMPARE(platform.notifications.permissionRequests, 0);
    }

    void refusedPermissionWarns()
    {
        FakePlatform platform;
        // Must be refused before the model is built, since the first request is made during
        // construction.
        platform.notifications.granted = false;
        LauncherModel model(platform.platform());
        // Not from inside the constructor, before any window exists.
        QVERIFY(platform.alerts.shown.isEmpty());
        // The warning is raised from the event loop, so it shows up only once the loop runs.
        QTRY_COMPARE(platform.alerts.shown.size(), 1);
        QCOMPARE(platform.alerts.shown[0].title, QStringLiteral("通知权限被禁用"));
        QCOMPARE(platform.alerts.shown[0].message,
            QStringLiteral(
                "请到系统设置中打开 OrvaneLauncher 的通知权限\n如果不想看到此提示请在启动器设置中将 "
                "\"隧道状态通知\" 设为 \"隐藏所有\""));
        // Mode 2 still shows warnings, so choosing it asks again, is refused again and brings a
        // second alert.
        model.preferences().setNotificationMode(2);
        QTRY_COMPARE(platform.alerts.shown.size(), 2);
        QCOMPARE(model.preferences().notificationMode(), 2); // the mode stays as chosen
    }

    void loginItemFailureRevertsOnceAndAlerts()
    {
        FakePlatform platform;
        // One scripted error for two requests: switching on fails, and the undo that follows goes
        // through.
        platform.loginItem.scriptedErrors = { QStringLiteral("Operation not permitted") };
        LauncherModel model(platform.platform());
        QSignalSpy changed(&model.preferences(), &Preferences::launchAtLoginChanged);
        model.preferences().setLaunchAtLogin(true);
        QCOMPARE(model.preferences().launchAtLogin(), false);
        // The undo is a request to the system as well, not just a change of the value shown.
        QCOMPARE(platform.loginItem.requests, QList<bool>({ true, false }));
        // Listeners hear of both steps, on and back off, so a switch that had already moved
        // returns to its place.
        QCOMPARE(changed.count(), 2);
        QTRY_COMPARE(platform.alerts.shown.size(), 1);
        QCOMPARE(platform.alerts.shown[0].title, QStringLiteral("启动项设置失败"));
        QCOMPARE(platform.alerts.shown[0].message, QStringLiteral("Operation not permitted"));
    }

    void loginItemRefusingBothStatesStops()
    {
        FakePlatform platform;
        // Two requests are expected but three errors are scripted, so a model that kept undoing
        // its own undo would meet yet another failure and show up in the requests.
        platform.loginItem.scriptedErrors
            = { QStringLiteral("no"), QStringLiteral("still no"), QStringLiteral("never") };
        LauncherModel model(platform.platform());
        model.preferences().setLaunchAtLogin(true);
        // One attempt and one undo, nothing more; the switch shows the system's state.
        QCOMPARE(platform.loginItem.requests, QList<bool>({ true, false }));
        QCOMPARE(model.preferences().launchAtLogin(), false);
        QTRY_COMPARE(platform.alerts.shown.size(), 2);
        // The error of the undo is shown before that of the attempt which led to it.
        QCOMPARE(platform.alerts.shown[0].message, QStringLiteral("still no"));
        QCOMPARE(platform.alerts.shown[1].message, QStringLiteral("no"));
    }

    void loginItemSuccess()
    {
        FakePlatform platform;
        LauncherModel model(platform.platform());
        model.preferences().setLaunchAtLogin(true);
        QVERIFY(model.preferences().launchAtLogin());
        QVERIFY(platform.loginItem.enabled);
        // Alerts come from the event loop, so checking without this wait would prove nothing.
        QTest::qWait(10);
        QVERIFY(platform.alerts.shown.isEmpty());
    }

    void connectionErrorAfterGracePeriod()
    {
        FakePlatform platform;
        LauncherModel model(platform.platform());
        // No service is there to connect to. The error must still be absent after 4 s, so that a
        // service slow to start does not raise it, and must be there by 7 s at the latest.
        QTest::qWait(4000);
        QVERIFY(!model.service().connectionError());
        QTRY_VERIFY_WITH_TIMEOUT(model.service().connectionError(), 3000);
        QVERIFY(!model.service().connected());
    }

    void tunnelListOperations()
    {
        FakePlatform platform;
        LauncherModel model(platform.platform());
        Tunnel seven;
        seven.set_id(7);
        seven.set_name("a");
        StatsEntry early;
        early.set_total_ul(99);
        model.tunnelStore().applyTunnelStats(7, early); // counters before the tunnel
        TunnelModel *first = model.tunnelStore().appendTunnel(seven);
        // The same id again is not merged with the first: the list takes both, which the two
        // pointers below tell apart.
        TunnelModel *second = model.tunnelStore().appendTunnel(seven);
        QCOMPARE(model.tunnelStore().tunnels().size(), 2);
        // Counters are kept by id outside the list, so a tunnel added later picks up those that
        // came before it.
        QCOMPARE(first->stats().total_ul(), 99);

        seven.set_name("renamed");
        model.tunnelStore().updateTunnel(seven);
        QCOMPARE(first->name(), QStringLiteral("a")); // a later step
        QTRY_COMPARE(first->name(), QStringLiteral("renamed"));
        // An update reaches only the first tunnel with its id.
        QCOMPARE(second->name(), QStringLiteral("a"));
        // The update carries no counters, so those the tunnel already has must survive it.
        QCOMPARE(first->stats().total_ul(), 99);

        model.tunnels().toggleTunnelStar(7);
        // A delete, unlike an update, takes both tunnels with the id, along with their counters
        // and the star.
        model.tunnelStore().deleteTunnel(7);
        QVERIFY(model.tunnelStore().tunnels().isEmpty());
        QVERIFY(!model.tunnelStore().tunnelStats().contains(7));
        QVERIFY(model.tunnels().starredTunnelIDs().isEmpty());
    }

    void staleUpdateInSameBatch_data()
    {
        QTest::addColumn<bool>("clear"); // otherwise a delete of the id
        QTest::newRow("update, clear, add") << true;
        QTest::newRow("update, delete, add") << false;
    }

    // Stream messages arrive in batches: an update queued for a tunnel that
    // then leaves the list must not land on the tunnel added after it.
    void staleUpdateInSameBatch()
    {
        QFETCH(bool, clear);
        FakePlatform platform;
        LauncherModel model(platform.platform());
        Tunnel tunnel;
        tunnel.set_id(5);
        tunnel.set_name("old");
        model.tunnelStore().appendTunnel(tunnel);

        tunnel.set_name("A");
        // Only queued at this point. The tunnel it is meant for leaves the list before the event
        // loop gets to it.
        model.tunnelStore().updateTunnel(tunnel);
        if (clear)
            model.tunnelStore().clearTunnels();
        else
            model.tunnelStore().deleteTunnel(5);
        tunnel.set_name("B");
        // Has the same id 5 as the tunnel that left, so an update that looked up its target by id
        // when it ran would find this one and rename it to "A".
        TunnelModel *added = model.tunnelStore().appendTunnel(tunnel);
        // Runs the queued update now, so the check after it sees whatever that update did.
        QCoreApplication::processEvents();
        QCOMPARE(added->name(), QStringLiteral("B"));

        tunnel.set_name("C"); // a later update still applies
        model.tunnelStore().updateTunnel(tunnel);
        QTRY_COMPARE(added->name(), QStringLiteral("C"));
    }

    void deletingAnUnstarredTunnelLeavesStarsAlone()
    {
        FakePlatform platform;
        LauncherModel model(platform.platform());
        Tunnel tunnel;
        tunnel.set_id(4);
        model.tunnelStore().appendTunnel(tunnel);
        // A star may belong to an id that is not in the list. It is set before the spy exists, so
        // the spy counts only what the deletes do.
        model.tunnels().toggleTunnelStar(9);
        QSignalSpy stars(&model.tunnels(), &TunnelListModel::starredTunnelIDsChanged);
        model.tunnelStore().deleteTunnel(4);
        // Without a star to remove, a delete must not announce a change of the stars.
        QCOMPARE(stars.count(), 0);
        model.tunnelStore().deleteTunnel(9); // starred, not listed: its star goes
        QCOMPARE(stars.count(), 1);
        QVERIFY(model.tunnels().starredTunnelIDs().isEmpty());
    }

    // Clearing differs from deleting: it empties the list but treats no tunnel as gone for good.
    // Tunnels that arrive again under their old ids find their counters and stars.
    void clearKeepsStarsAndCounters()
    {
        FakePlatform platform;
        LauncherModel model(platform.platform());
        Tunnel tunnel;
        tunnel.set_id(3);
        model.tunnelStore().appendTunnel(tunnel);
        model.tunnelStore().applyTunnelStats(3, StatsEntry());
        model.tunnels().toggleTunnelStar(3);
        model.tunnelStore().clearTunnels();
        QVERIFY(model.tunnelStore().tunnels().isEmpty());
        QVERIFY(model.tunnelStore().tunnelStats().contains(3));
        QCOMPARE(model.tunnels().starredTunnelIDs(), QSet<qint32> { 3 });
    }

    void nodesMergeLater()
    {
        FakePlatform platform;
        LauncherModel model(platform.platform());
        NodeList list;
        (*list.mutable_nodes())[1].set_name("one");
        (*list.mutable_nodes())[2].set_name("two");
        // The nodes are created on a later turn of the event loop, so a caller cannot use them
        // right after merge().
        model.service().nodes().merge(list);
        QVERIFY(model.service().nodes().nodes().isEmpty());
        QTRY_COMPARE(model.service().nodes().nodes().size(), 2);
        // Holds node 2 only. A node missing from a message is not a deletion, so node 1 has to
        // stay as it was.
        NodeList later;
        (*later.mutable_nodes())[2].set_name("deux");
        model.service().nodes().merge(later);
        // Dereferencing node(2) on every poll is fine because the first merge has already created
        // it.
        QTRY_COMPARE(model.service().nodes().node(2)->name(), QStringLiteral("deux"));
        QCOMPARE(model.service().nodes().node(1)->name(), QStringLiteral("one")); // kept
    }

    void resetEmptiesMirrorsKeepsPreferences()
    {
        FakePlatform platform;
        LauncherModel model(platform.platform());
        User user;
        user.set_status(User::LoggedIn);
        model.service().setUser(user);
        // A default Tunnel has id 0 and the star below is for id 1, so that star does not hang on
        // a listed tunnel.
        model.tunnelStore().appendTunnel(Tunnel());
        model.tunnels().toggleTunnelStar(1);
        model.preferences().setAdvancedMode(true);
        Log line;
        line.set_category(Log::Service);
        model.logs().appendLog(line);
        // The filters follow the log line later. Waiting for them gives clearLogs() something to
        // empty and keeps a late one from appearing after the clear.
        QTRY_COMPARE(model.logs().logFilters().size(), 1);

        // The mirrors of the service's state are spread over three parts, and each has to be
        // emptied by its own call.
        model.service().reset();
        model.logs().clearLogs();
        model.tunnelStore().reset();
        QCOMPARE(model.service().user().status(), User::Unknown);
        QVERIFY(model.tunnelStore().tunnels().isEmpty() && model.logs().records().empty()
            && model.logs().logFilters().isEmpty());
        // Stars are the user's own choice: reset() leaves them, whereas deleteTunnel() would
        // remove the star of its id.
        QCOMPARE(model.tunnels().starredTunnelIDs(), QSet<qint32> { 1 });
        QVERIFY(model.preferences().advancedMode());
    }

    // A command that cannot be sent is a failure the user is told about, not
    // a silent success: a view must not show its check mark or close a
    // window with the user's input in it.
    void commandsWithoutServiceFail()
    {
        FakePlatform platform;
        LauncherModel model(platform.platform());
        QSignalSpy termination(&model.commands(), &ServiceCommands::terminationRequested);
        QStringList steps;
        // Takes the call to make, a step to run when it has ended, and a report of whether it
        // succeeded.
        model.commands().runCommand([&] { return model.commands().sendReloadTunnels(); },
            [&] { steps << QStringLiteral("then"); },
            [&](bool ok) { steps << (ok ? QStringLiteral("ok") : QStringLiteral("failed")); });
        // The middle step runs after a failure too, and before the report. Code that must run only
        // on success belongs in the report, behind its flag.
        QTRY_COMPARE(steps, QStringList({ QStringLiteral("then"), QStringLiteral("failed") }));
        QCOMPARE(platform.alerts.shown.size(), 1);
        QCOMPARE(platform.alerts.shown.at(0).title, QStringLiteral("未连接到守护进程, 请稍后重试"));
        // A failed command alone must not make the launcher quit.
        QCOMPARE(termination.count(), 0);

        // Confirming an update with nobody to send it to quits at once.
        model.commands().confirmUpdate();
        // Checked without waiting, so the request to quit has to come from within confirmUpdate()
        // itself.
        QCOMPARE(termination.count(), 1);
        // Leaves time for an alert that might still be queued. The one shown must remain the one
        // from the failed command, since quitting needs no error message.
        QTest::qWait(50);
        QCOMPARE(platform.alerts.shown.size(), 1);
        QCOMPARE(model.service().update().status(), SoftwareUpdate::NoUpdate);
    }
};

// A QCoreApplication is enough for these tests, so they need no display.
QTEST_GUILESS_MAIN(TestLauncherModel)
#include "tst_launchermodel.moc"
