/*
 * Checks that the rows of TunnelListModel follow the tunnels, the query, the filters and the sort
 * settings, and that they do so with few signals. A test changes something through the model or
 * the store, reads the rows back through data() as a view would, and compares them with what the
 * model says is displayed. ChangeCounter counts the signals sent on the way, and in many tests a
 * QAbstractItemModelTester watches that they agree with the rows. Small changes are expected as
 * single rows inserted, moved or removed, large ones as one layout change with at most one run of
 * rows.
 */
#include "TunnelFixture.h"
#include "TunnelListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {

// Reads the tunnels as pointers, which tells two tunnels of one id apart where rowIds() cannot.
QList<TunnelModel *> rowTunnels(const TunnelListModel &list)
{
    QList<TunnelModel *> tunnels;
    for (int row = 0; row < list.rowCount(); ++row)
        tunnels.append(list.data(list.index(row), TunnelListModel::TunnelRole).value<TunnelModel *>());
    return tunnels;
}

QList<int> rowIds(const TunnelListModel &list)
{
    QList<int> ids;
    for (int row = 0; row < list.rowCount(); ++row)
        ids.append(list.data(list.index(row), TunnelListModel::TunnelIdRole).toInt());
    return ids;
}

// Every structural signal the list model can emit, counted.
struct ChangeCounter {
    // Counting begins here, so a test builds this after the setup whose signals it does not want,
    // or clears the spies afterwards.
    explicit ChangeCounter(TunnelListModel &list)
        : inserted(&list, &QAbstractItemModel::rowsInserted)
        , removed(&list, &QAbstractItemModel::rowsRemoved)
        , moved(&list, &QAbstractItemModel::rowsMoved)
        , reset(&list, &QAbstractItemModel::modelReset)
        , changed(&list, &QAbstractItemModel::dataChanged)
        , layout(&list, &QAbstractItemModel::layoutChanged)
    {
    }
    QSignalSpy inserted, removed, moved, reset, changed, layout;
};

// Many more tunnels than a change may touch before the list replaces its
// rows in place: "tunnel-1" … "tunnel-N", every other one enabled, ids in
// reverse order of the names.
void appendMany(LauncherModel &model, int count)
{
    for (int i = 1; i <= count; ++i) {
        const QByteArray name = "tunnel-" + QByteArray::number(i);
        // With 400 tunnels the ids run from 9999 for "tunnel-1" down to 9600 for "tunnel-400".
        model.tunnelStore().appendTunnel(
            TunnelFixture::make({ 10000 - i, name.constData(), "tcp", 1, i % 2 == 0, 22, "", "", "" }));
    }
}

// A list model checked from the start, then filled with the nine fixture
// tunnels; the change counts begin after the fill.
struct WatchedList {
    WatchedList()
    {
        // The fill runs after the members are built, so the tester sees those insertions too;
        // clearing then sets the counts back to 0.
        fixture.fill();
        for (QSignalSpy *spy : { &changes.inserted, &changes.removed, &changes.moved, &changes.reset,
                 &changes.changed, &changes.layout })
            spy->clear();
    }

    // The order of these members matters twice: list refers into fixture, and tester and changes
    // are built on list; and the tests unpack them by position with auto &[fixture, list, tester,
    // changes].
    TunnelFixture fixture;
    TunnelListModel &list = fixture.model.tunnels();
    // In QtTest mode a broken model rule fails the running test instead of ending the program.
    QAbstractItemModelTester tester { &list, QAbstractItemModelTester::FailureReportingMode::QtTest };
    ChangeCounter changes { list };
};

} // namespace

class TestTunnelListModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void followsEveryInput()
    {
        TunnelFixture fixture;
        LauncherModel &model = fixture.model;
        TunnelListModel &list = model.tunnels();
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        fixture.fill();
        QCOMPARE(rowIds(list), fixture.displayedIds());

        model.tunnels().setTunnelFilter(QStringLiteral("#12"));
        QCOMPARE(rowIds(list), fixture.displayedIds());
        model.tunnels().setTunnelFilter(QString());
        model.tunnels().setTunnelSortDescending(true);
        QCOMPARE(rowIds(list), fixture.displayedIds());
        model.tunnels().setTunnelSortField(TunnelSortField::Type);
        QCOMPARE(rowIds(list), fixture.displayedIds());
        model.tunnels().toggleTunnelStar(312);
        QCOMPARE(rowIds(list), fixture.displayedIds());
        // The star wins over type and direction: 312 is on top.
        QCOMPARE(list.data(list.index(0), TunnelListModel::StarredRole).toBool(), true);
        model.tunnels().setTunnelTypeFilter(TunnelTypeFilter::Http);
        QCOMPARE(rowIds(list), fixture.displayedIds());
        model.tunnels().clearTunnelFilters();
        // Set before the rename, so that the rows shown depend on the name of the node that
        // changes.
        model.tunnels().setTunnelFilter(QStringLiteral("tokyo"));
        NodeList renamed;
        (*renamed.mutable_nodes())[2].set_name("Tokyo 2");
        model.service().nodes().merge(renamed);
        // Waits, because the change of the node may reach the list through the event loop. Sorting
        // is still by type, descending, which puts 120 before 12.
        QTRY_COMPARE(rowIds(list), QList<int>({ 120, 12 }));
        model.tunnels().setTunnelFilter(QString());
        model.tunnelStore().deleteTunnel(5);
        QCOMPARE(rowIds(list), fixture.displayedIds());
        model.tunnelStore().appendTunnel(TunnelFixture::make({ 77, "omega", "tcp", 1, true, 1, "", "", "" }));
        QCOMPARE(rowIds(list), fixture.displayedIds());
        model.tunnelStore().clearTunnels();
        QCOMPARE(list.rowCount(), 0);
    }

    void changeThatKeepsPlaceIsOneRow()
    {
        WatchedList watched;
        auto &[fixture, list, tester, changes] = watched;
        TunnelModel *beta = fixture.model.tunnelStore().tunnels().at(1);
        Tunnel proto = beta->proto();
        // The list is sorted by name and shows both states, so switching the tunnel on cannot move
        // or hide its row.
        proto.set_enabled(true);
        fixture.model.tunnelStore().updateTunnel(proto);
        QTRY_COMPARE(changes.changed.count(), 1);
        // The first argument of dataChanged is the top left index, here the row of beta.
        const QModelIndex changed = changes.changed.first().first().toModelIndex();
        QCOMPARE(changed.row(), 1);
        QCOMPARE(changes.inserted.count() + changes.removed.count() + changes.moved.count()
                + changes.reset.count(),
            0);

        StatsEntry stats;
        stats.set_total_dl(5);
        // 120 is beta again: new totals give one more dataChanged, and the count goes on from 1.
        fixture.model.tunnelStore().applyTunnelStats(120, stats);
        QCOMPARE(changes.changed.count(), 2);
    }

    void renameMovesOneRow()
    {
        WatchedList watched;
        auto &[fixture, list, tester, changes] = watched;
        Tunnel proto = fixture.model.tunnelStore().tunnels().first()->proto(); // alpha, first row
        proto.set_name("zz top");
        fixture.model.tunnelStore().tunnels().first()->setProto(proto);
        QCOMPARE(rowIds(list), fixture.displayedIds());
        // A removal and an insertion would show the same rows, but views would lose the selection
        // and the persistent indexes of that tunnel.
        QCOMPARE(changes.moved.count(), 1);
        QCOMPARE(changes.inserted.count() + changes.removed.count() + changes.reset.count(), 0);
    }

    void reversingOrderMovesWithoutReset()
    {
        WatchedList watched;
        auto &[fixture, list, tester, changes] = watched;
        fixture.model.tunnels().setTunnelSortDescending(true);
        QCOMPARE(rowIds(list), fixture.displayedIds());
        // Nine rows are reversed with eight moves, since one row can stay while the others move
        // around it.
        QCOMPARE(changes.moved.count(), list.rowCount() - 1);
        QCOMPARE(changes.reset.count(), 0);
    }

    void filteredOutTunnelChangingStaysOut()
    {
        TunnelFixture fixture;
        fixture.fill();
        fixture.model.tunnels().setTunnelStateFilter(TunnelStateFilter::Enabled);
        TunnelListModel &list = fixture.model.tunnels();
        // Built after the filter was set, so the rows that the filter removed are not counted.
        ChangeCounter changes(list);
        TunnelModel *beta = fixture.model.tunnelStore().tunnels().at(1); // disabled
        Tunnel proto = beta->proto();
        proto.set_name("beta 2");
        beta->setProto(proto);
        QCOMPARE(changes.changed.count() + changes.inserted.count() + changes.moved.count(), 0);
        // proto still has the new name, so the tunnel comes in under the name it took while it was
        // hidden.
        proto.set_enabled(true);
        beta->setProto(proto);
        QCOMPARE(changes.inserted.count(), 1);
        QCOMPARE(rowIds(list), fixture.displayedIds());
        proto.set_enabled(false);
        beta->setProto(proto);
        QCOMPARE(changes.removed.count(), 1);
        QCOMPARE(rowIds(list), fixture.displayedIds());
    }

    void appendedTunnelTakesItsPlaceAlone_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("row"); // -1: filtered out
        // Shown, by name: alpha, epsilon, gamma, tcp tools, Web2.
        QTest::addRow("first") << "aardvark" << true << 0;
        QTest::addRow("between") << "delta 2" << true << 1;
        QTest::addRow("last") << "zz" << true << 5;
        QTest::addRow("filtered out") << "delta 2" << false << -1;
    }

    void appendedTunnelTakesItsPlaceAlone()
    {
        QFETCH(QString, name);
        QFETCH(bool, enabled);
        QFETCH(int, row);
        WatchedList watched;
        auto &[fixture, list, tester, changes] = watched;
        list.setTunnelStateFilter(TunnelStateFilter::Enabled);
        // The filter has just removed the four disabled tunnels; the checks below are about the
        // new tunnel alone.
        changes.removed.clear();
        const QByteArray utf8 = name.toUtf8();
        fixture.model.tunnelStore().appendTunnel(
            TunnelFixture::make({ 500, utf8.constData(), "tcp", 1, enabled, 22, "", "", "" }));
        QCOMPARE(rowIds(list), fixture.displayedIds());
        QCOMPARE(changes.inserted.count(), row < 0 ? 0 : 1);
        // rowsInserted carries the parent, the first and the last row, so the second argument is
        // the place.
        if (row >= 0)
            QCOMPARE(changes.inserted.first().at(1).toInt(), row);
        QCOMPARE(
            changes.removed.count() + changes.moved.count() + changes.layout.count() + changes.reset.count(),
            0);
    }

    void growingQueryKeepsTheRightRows_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("then");
        QTest::addRow("from nothing") << ""
                                      << "e";
        QTest::addRow("grown") << "e"
                               << "et";
        // "tcp" finds 12 by its type and 7 by its name; with " t" added, 7 alone is left.
        QTest::addRow("grown past a space") << "tcp"
                                            << "tcp t";
        QTest::addRow("port prefix") << "8"
                                     << "80";
        // "#1" hides node 12's tunnels whose ids do not begin with 1; "#12"
        // shows them again.
        QTest::addRow("node number") << "#1"
                                     << "#12";
        QTest::addRow("shortened") << "web"
                                   << "we";
    }

    void growingQueryKeepsTheRightRows()
    {
        QFETCH(QString, first);
        QFETCH(QString, then);
        WatchedList watched;
        auto &[fixture, list, tester, changes] = watched;
        list.setTunnelFilter(first);
        // Checked after both steps, since the second starts from the rows that the first has left.
        QCOMPARE(rowIds(list), fixture.displayedIds());
        list.setTunnelFilter(then);
        QCOMPARE(rowIds(list), fixture.displayedIds());
    }

    void queryAfterTunnelChangesShowsTheirNewOrder_data()
    {
        QTest::addColumn<bool>("append");
        QTest::addRow("renamed") << false;
        QTest::addRow("appended") << true;
    }

    void queryAfterTunnelChangesShowsTheirNewOrder()
    {
        QFETCH(bool, append);
        WatchedList watched;
        auto &[fixture, list, tester, changes] = watched;
        // A wider query shows tunnels the narrower one hid, in the order of
        // the tunnels as they are now (and not as when the query was last
        // wider).
        list.setTunnelFilter(QStringLiteral("alp"));
        list.setTunnelFilter(QString());
        list.setTunnelFilter(QStringLiteral("alp"));
        // Either way the name "aaa" sorts before alpha: the renamed beta (120) or the new tunnel
        // (77) has to come first.
        int first = 120;
        if (append) {
            first = 77;
            fixture.model.tunnelStore().appendTunnel(
                TunnelFixture::make({ 77, "aaa", "tcp", 1, true, 1, "", "", "" }));
        } else {
            // beta does not match "alp", so it changes its name while it is hidden.
            TunnelModel *beta = fixture.model.tunnelStore().tunnels().at(1);
            Tunnel proto = beta->proto();
            proto.set_name("aaa");
            beta->setProto(proto);
        }
        list.setTunnelFilter(QString());
        QCOMPARE(rowIds(list), fixture.displayedIds());
        QCOMPARE(rowIds(list).first(), first);
    }

    void largeReorderIsOneLayoutChange()
    {
        TunnelFixture fixture;
        appendMany(fixture.model, 400);
        TunnelListModel &list = fixture.model.tunnels();
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        ChangeCounter changes(list);
        // Row 0 is "tunnel-1" with the id 9999, the highest; sorted by id it ends in the last row,
        // 400 - 1 = 399.
        const QPersistentModelIndex first = list.index(0);
        const QVariant firstTunnel = first.data(TunnelListModel::TunnelRole);
        list.setTunnelSortField(TunnelSortField::Id);
        QCOMPARE(rowIds(list), fixture.displayedIds());
        QCOMPARE(changes.layout.count(), 1);
        QCOMPARE(changes.moved.count() + changes.inserted.count() + changes.removed.count()
                + changes.reset.count(),
            0);
        // Indexes kept by views follow their tunnel.
        QCOMPARE(first.data(TunnelListModel::TunnelRole), firstTunnel);
        QCOMPARE(first.row(), 399);
    }

    void largeFilterChangeIsOneLayoutChangeAndOneRun_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("enabledOnly");
        // The names that hold "tunnel-1" end in 1, 10 to 19, 100 to 199 and 1000: 1 + 10 + 100 + 1
        // = 112 of the 1000 rows stay.
        QTest::addRow("query hides most") << "tunnel-1" << false;
        QTest::addRow("state filter hides half") << "" << true;
    }

    void largeFilterChangeIsOneLayoutChangeAndOneRun()
    {
        QFETCH(QString, query);
        QFETCH(bool, enabledOnly);
        TunnelFixture fixture;
        appendMany(fixture.model, 1000);
        TunnelListModel &list = fixture.model.tunnels();
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        ChangeCounter changes(list);
        const QPersistentModelIndex leaving = list.index(2); // "tunnel-3": odd, so disabled
        // In each table row one of these two calls sets what is already set (the empty query or
        // the state All), so a single change reaches the list.
        list.setTunnelFilter(query);
        list.setTunnelStateFilter(enabledOnly ? TunnelStateFilter::Enabled : TunnelStateFilter::All);
        QCOMPARE(rowIds(list), fixture.displayedIds());
        // The hidden tunnels lie scattered among the shown ones, so removing them where they stand
        // would take many signals; one layout change and one run of removed rows do instead.
        QCOMPARE(changes.layout.count(), 1);
        QCOMPARE(changes.removed.count(), 1);
        QCOMPARE(changes.moved.count() + changes.inserted.count() + changes.reset.count(), 0);
        // A persistent index turns invalid when its row leaves; it must not end up on another
        // tunnel.
        QVERIFY(!leaving.isValid());

        // And back: the rows come back the same way.
        list.setTunnelFilter(QString());
        list.setTunnelStateFilter(TunnelStateFilter::All);
        QCOMPARE(rowIds(list), fixture.displayedIds());
        // The counters were not cleared in between: 2 stands for one further layout change.
        QCOMPARE(changes.layout.count(), 2);
        QCOMPARE(changes.inserted.count(), 1);
        QCOMPARE(changes.moved.count() + changes.reset.count(), 0);
    }

    void oneTunnelChangeInALargeListIsOneRow()
    {
        TunnelFixture fixture;
        appendMany(fixture.model, 400);
        TunnelListModel &list = fixture.model.tunnels();
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        ChangeCounter changes(list);
        // Starred first: the star moves one row to the top.
        const int last = list.data(list.index(399), TunnelListModel::TunnelIdRole).toInt();
        // Row 399 is "tunnel-400" with the id 9600. In a list of this size too, a change of one
        // tunnel has to stay a single move.
        list.toggleTunnelStar(last);
        QCOMPARE(rowIds(list), fixture.displayedIds());
        QCOMPARE(rowIds(list).first(), last);
        QCOMPARE(changes.moved.count(), 1);
        QCOMPARE(changes.inserted.count() + changes.removed.count() + changes.layout.count()
                + changes.reset.count(),
            0);

        // The id 1 is the lowest, but the list sorts by name: "tunnel-0" goes before "tunnel-1"
        // and below the starred tunnel.
        fixture.model.tunnelStore().appendTunnel(
            TunnelFixture::make({ 1, "tunnel-0", "tcp", 1, true, 22, "", "", "" }));
        QCOMPARE(rowIds(list), fixture.displayedIds());
        QCOMPARE(changes.inserted.count(), 1);
        QCOMPARE(changes.inserted.first().at(1).toInt(), 1); // after the starred one
        QCOMPARE(changes.layout.count() + changes.reset.count(), 0);
    }

    // Ids need not be unique. Two tunnels the order ranks equal keep the
    // store's order, also when one of them changes.
    void tunnelsOfOneIdKeepTheStoresOrder_data()
    {
        QTest::addColumn<TunnelSortField>("field");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QByteArray>("newName");
        // "tcp tools" is the name the tunnel has already, so with it the note alone changes. The
        // row with "aaa" sorts by id, so there the two still rank equal.
        QTest::newRow("by id, note changed") << TunnelSortField::Id << false << QByteArray("tcp tools");
        QTest::newRow("by id descending") << TunnelSortField::Id << true << QByteArray("tcp tools");
        QTest::newRow("by id, renamed") << TunnelSortField::Id << false << QByteArray("aaa");
        QTest::newRow("by name, same name") << TunnelSortField::Name << false << QByteArray("tcp tools");
        QTest::newRow("by node, same name") << TunnelSortField::Node << true << QByteArray("tcp tools");
    }

    void tunnelsOfOneIdKeepTheStoresOrder()
    {
        QFETCH(TunnelSortField, field);
        QFETCH(bool, descending);
        QFETCH(QByteArray, newName);
        WatchedList watched;
        auto &[fixture, list, tester, changes] = watched;
        list.setTunnelSortField(field);
        list.setTunnelSortDescending(descending);
        TunnelStore &store = fixture.model.tunnelStore();
        // The fixture's tunnel 7 is "tcp tools" on node 5; a second one joins.
        store.appendTunnel(TunnelFixture::make({ 7, "tcp tools", "tcp", 5, true, 1, "", "", "" }));
        // Compared by pointer: the new tunnel has the id, name and node of the first, so a swap of
        // the two would not show in a list of ids.
        QCOMPARE(rowTunnels(list), list.displayedTunnels());

        // An update goes to the first tunnel of the id.
        Tunnel proto = store.tunnels().at(7)->proto();
        // The 7 in at(7) is a position in the store, and this check makes sure that the tunnel of
        // id 7 stands there.
        QCOMPARE(proto.id(), 7);
        proto.set_note("changed");
        proto.set_name(newName.toStdString());
        store.updateTunnel(proto);
        // The update may arrive through the event loop, so the order is compared once the first
        // tunnel has the new note.
        QTRY_COMPARE(store.tunnels().at(7)->note(), QStringLiteral("changed"));
        QCOMPARE(rowTunnels(list), list.displayedTunnels());
    }

    void roleNames()
    {
        TunnelFixture fixture;
        TunnelListModel &list = fixture.model.tunnels();
        const QHash<int, QByteArray> roles = list.roleNames();
        // QML delegates reach roles by these names, so a changed spelling would break them without
        // an error from the C++ side.
        QCOMPARE(roles.value(TunnelListModel::TunnelRole), QByteArray("tunnel"));
        QCOMPARE(roles.value(TunnelListModel::TunnelIdRole), QByteArray("tunnelId"));
        QCOMPARE(roles.value(TunnelListModel::StarredRole), QByteArray("starred"));
    }
};

int main(int argc, char *argv[])
{
    return runUnderCAndEnglishLocales<TestTunnelListModel>(argc, argv);
}
#include "tst_tunnellistmodel.moc"
