#include "TunnelFixture.h"
#include "TunnelListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {

QList<int> rowIds(const TunnelListModel &list)
{
    QList<int> ids;
    for (int row = 0; row < list.rowCount(); ++row)
        ids.append(list.data(list.index(row), TunnelListModel::TunnelIdRole).toInt());
    return ids;
}

// Every structural signal the list model can emit, counted.
struct ChangeCounter {
    explicit ChangeCounter(TunnelListModel &list)
        : inserted(&list, &QAbstractItemModel::rowsInserted)
        , removed(&list, &QAbstractItemModel::rowsRemoved)
        , moved(&list, &QAbstractItemModel::rowsMoved)
        , reset(&list, &QAbstractItemModel::modelReset)
        , changed(&list, &QAbstractItemModel::dataChanged)
    {
    }
    QSignalSpy inserted, removed, moved, reset, changed;
};

// A list model checked from the start, then filled with the nine fixture
// tunnels; the change counts begin after the fill.
struct WatchedList {
    WatchedList()
    {
        fixture.fill();
        for (QSignalSpy *spy :
            { &changes.inserted, &changes.removed, &changes.moved, &changes.reset, &changes.changed })
            spy->clear();
    }

    TunnelFixture fixture;
    TunnelListModel &list = fixture.model.tunnels();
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
        QCOMPARE(list.data(list.index(0), TunnelListModel::StarredRole).toBool(), true);
        model.tunnels().setTunnelTypeFilter(TunnelTypeFilter::Http);
        QCOMPARE(rowIds(list), fixture.displayedIds());
        model.tunnels().clearTunnelFilters();
        model.tunnels().setTunnelFilter(QStringLiteral("tokyo"));
        NodeList renamed;
        (*renamed.mutable_nodes())[2].set_name("Tokyo 2");
        model.service().nodes().merge(renamed);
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
        proto.set_enabled(true);
        fixture.model.tunnelStore().updateTunnel(proto);
        QTRY_COMPARE(changes.changed.count(), 1);
        const QModelIndex changed = changes.changed.first().first().toModelIndex();
        QCOMPARE(changed.row(), 1);
        QCOMPARE(changes.inserted.count() + changes.removed.count() + changes.moved.count()
                + changes.reset.count(),
            0);

        StatsEntry stats;
        stats.set_total_dl(5);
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
        QCOMPARE(changes.moved.count(), 1);
        QCOMPARE(changes.inserted.count() + changes.removed.count() + changes.reset.count(), 0);
    }

    void reversingOrderMovesWithoutReset()
    {
        WatchedList watched;
        auto &[fixture, list, tester, changes] = watched;
        fixture.model.tunnels().setTunnelSortDescending(true);
        QCOMPARE(rowIds(list), fixture.displayedIds());
        QCOMPARE(changes.moved.count(), list.rowCount() - 1);
        QCOMPARE(changes.reset.count(), 0);
    }

    void filteredOutTunnelChangingStaysOut()
    {
        TunnelFixture fixture;
        fixture.fill();
        fixture.model.tunnels().setTunnelStateFilter(TunnelStateFilter::Enabled);
        TunnelListModel &list = fixture.model.tunnels();
        ChangeCounter changes(list);
        TunnelModel *beta = fixture.model.tunnelStore().tunnels().at(1); // disabled
        Tunnel proto = beta->proto();
        proto.set_name("beta 2");
        beta->setProto(proto);
        QCOMPARE(changes.changed.count() + changes.inserted.count() + changes.moved.count(), 0);
        proto.set_enabled(true);
        beta->setProto(proto);
        QCOMPARE(changes.inserted.count(), 1);
        QCOMPARE(rowIds(list), fixture.displayedIds());
        proto.set_enabled(false);
        beta->setProto(proto);
        QCOMPARE(changes.removed.count(), 1);
        QCOMPARE(rowIds(list), fixture.displayedIds());
    }

    void roleNames()
    {
        TunnelFixture fixture;
        TunnelListModel &list = fixture.model.tunnels();
        const QHash<int, QByteArray> roles = list.roleNames();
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
