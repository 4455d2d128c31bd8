/*
 * Checks which tunnels the list shows and in what order, for the different kinds of search text,
 * filter and sort setting. The main table test takes a ListOptions, pushes its fields through the
 * setters of TunnelListModel on a freshly filled TunnelFixture and compares the ids displayed with
 * the ids expected. Other tests cover the collator itself, equal sort keys, the compare and match
 * functions called directly, clearing the filters, and a tunnel renamed after the list was sorted.
 */
#include "NaturalOrder.h"
#include "TunnelFixture.h"

#include <QSignalSpy>

// A table row names just the fields it changes, and the defaults stand for the rest: no filter, by
// name, ascending. Designated initialisers must follow the order of declaration, so moving a field
// here can break rows.
struct ListOptions {
    QString query = {};
    TunnelStateFilter state = TunnelStateFilter::All;
    TunnelTypeFilter type = TunnelTypeFilter::All;
    bool starredOnly = false;
    TunnelSortField field = TunnelSortField::Name;
    bool descending = false;
    bool starredFirst = true;
    QSet<qint32> stars = {};
};
// Lets QTest keep the struct in a data column and QFETCH read it back.
Q_DECLARE_METATYPE(ListOptions)

class TestTunnelFilter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void naturalCaseInsensitiveOrder()
    {
        QStringList names { "web10", "t10", "banana", "Web2", "Apple", "t2" };
        const QCollator collator = naturalOrderCollator();
        // Plain character order would give Apple, Web2, banana, t10, t2, web10: capitals first,
        // and 10 before 2.
        std::sort(names.begin(), names.end(), collator);
        QCOMPARE(names, QStringList({ "Apple", "banana", "t2", "t10", "Web2", "web10" }));
    }

    void displayedTunnels_data()
    {
        QTest::addColumn<ListOptions>("options");
        QTest::addColumn<QList<int>>("ids");
        // The order of all nine ids by name; 5 is Web2 and 6 is web10.
        const QList<int> byName { 12, 120, 312, 40, 1234, 7, 5, 6, 8 };

        QTest::newRow("everything by name, Web2 before web10") << ListOptions {} << byName;
        // 12, 120 and 1234 begin with 12, and 40 is on node 12; 312 merely ends in it and stays
        // out.
        QTest::newRow("query #12: id prefix or node 12")
            << ListOptions { .query = "#12" } << QList<int> { 12, 120, 40, 1234 };
        QTest::newRow("query # alone") << ListOptions { .query = "#" } << byName;
        QTest::newRow("query 80: port 8080, not 1080") << ListOptions { .query = "80" } << QList<int> { 120 };
        // 12 matches through its type and 7 through its name, "tcp tools". The type etcp holds the
        // text too but does not begin with it.
        QTest::newRow("query TCP trimmed: type prefix or name")
            << ListOptions { .query = "  TCP \n" } << QList<int> { 12, 7 };
        QTest::newRow("query in note") << ListOptions { .query = "BOX" } << QList<int> { 7 };
        QTest::newRow("query in local address")
            << ListOptions { .query = "10.0.0" } << QList<int> { 40, 5, 6 };
        QTest::newRow("query in remote") << ListOptions { .query = "example" } << QList<int> { 1234, 5, 6 };
        QTest::newRow("query in node name") << ListOptions { .query = "paris" } << QList<int> { 5, 6 };
        QTest::newRow("query in unknown node's name")
            << ListOptions { .query = "未知" } << QList<int> { 7, 8 };
        // 12 matched "tcp" by its type but has no "tcp t" to offer, so it drops out.
        QTest::newRow("query with a space is one text")
            << ListOptions { .query = "tcp t" } << QList<int> { 7 };
        QTest::newRow("enabled") << ListOptions { .state = TunnelStateFilter::Enabled }
                                 << QList<int> { 12, 40, 1234, 7, 5 };
        QTest::newRow("disabled") << ListOptions { .state = TunnelStateFilter::Disabled }
                                  << QList<int> { 120, 312, 6, 8 };
        QTest::newRow("tcp and udp") << ListOptions { .type = TunnelTypeFilter::TcpUdp }
                                     << QList<int> { 12, 120 };
        QTest::newRow("http") << ListOptions { .type = TunnelTypeFilter::Http } << QList<int> { 1234, 5, 6 };
        QTest::newRow("other: etcp, eudp, unknown and empty types")
            << ListOptions { .type = TunnelTypeFilter::Other } << QList<int> { 312, 40, 7, 8 };
        QTest::newRow("starred only, stale star ignored")
            << ListOptions { .starredOnly = true, .stars = { 6, 12, 999 } } << QList<int> { 12, 6 };
        QTest::newRow("filters combine") << ListOptions {
            .query = "web", .state = TunnelStateFilter::Enabled, .type = TunnelTypeFilter::Http
        } << QList<int> { 5 };
        // Descending turns the names round within each group, while the starred group stays in
        // front: 8 before 120, then the seven others.
        QTest::newRow("starred first, descending") << ListOptions { .descending = true, .stars = { 8, 120 } }
                                                   << QList<int> { 8, 120, 6, 5, 7, 1234, 40, 312, 12 };
        QTest::newRow("stars ignored when not first")
            << ListOptions { .starredFirst = false, .stars = { 8, 120 } } << byName;
        QTest::newRow("by id") << ListOptions { .field = TunnelSortField::Id }
                               << QList<int> { 5, 6, 7, 8, 12, 40, 120, 312, 1234 };
        // 40 is on node 12 and comes last, after node 2: the ids compare as numbers and not as
        // text.
        QTest::newRow("by node id, then name") << ListOptions { .field = TunnelSortField::Node }
                                               << QList<int> { 12, 120, 312, 1234, 5, 6, 7, 8, 40 };
        QTest::newRow("by type, then name") << ListOptions { .field = TunnelSortField::Type }
                                            << QList<int> { 8, 312, 40, 1234, 5, 6, 12, 120, 7 };
    }

    void displayedTunnels()
    {
        QFETCH(ListOptions, options);
        // A new fixture for each table row, so that no setting carries over from the row before.
        TunnelFixture fixture;
        fixture.fill();
        LauncherModel &model = fixture.model;
        model.tunnels().setTunnelFilter(options.query);
        model.tunnels().setTunnelStateFilter(options.state);
        model.tunnels().setTunnelTypeFilter(options.type);
        model.tunnels().setTunnelStarFilter(options.starredOnly);
        model.tunnels().setTunnelSortField(options.field);
        model.tunnels().setTunnelSortDescending(options.descending);
        model.tunnels().setTunnelSortStarredFirst(options.starredFirst);
        model.tunnels().setStarredTunnelIDs(options.stars);
        QTEST(fixture.displayedIds(), "ids");
    }

    void tiesFallBackToId_data()
    {
        QTest::addColumn<TunnelSortField>("field");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("node ascending") << TunnelSortField::Node << false << QList<int> { 2, 3, 9 };
        QTest::newRow("node descending") << TunnelSortField::Node << true << QList<int> { 9, 3, 2 };
        QTest::newRow("name ignores case") << TunnelSortField::Name << false << QList<int> { 2, 3, 9 };
        QTest::newRow("type") << TunnelSortField::Type << true << QList<int> { 9, 3, 2 };
    }

    void tiesFallBackToId()
    {
        TunnelFixture fixture;
        // Appended as 3, 9, 2, so that neither the order of arrival nor its reverse can pass for
        // the order of ids.
        for (const auto &[id, name] :
            { std::pair { 3, "web" }, std::pair { 9, "WEB" }, std::pair { 2, "Web" } })
            fixture.model.tunnelStore().appendTunnel(
                TunnelFixture::make({ id, name, "tcp", 4, true, 1, "", "", "" }));
        QFETCH(TunnelSortField, field);
        QFETCH(bool, descending);
        fixture.model.tunnels().setTunnelSortField(field);
        fixture.model.tunnels().setTunnelSortDescending(descending);
        QTEST(fixture.displayedIds(), "ids");
    }

    void compareAndPredicate()
    {
        TunnelFixture fixture;
        fixture.fill();
        const LauncherModel &model = fixture.model;
        // The id has to be in the fixture. The result is dereferenced twice, from the iterator to
        // the stored pointer and on to the tunnel.
        const auto tunnel = [&](int id) -> const TunnelModel & {
            return **std::find_if(model.tunnelStore().tunnels().cbegin(),
                model.tunnelStore().tunnels().cend(), [id](const TunnelModel *t) { return t->id() == id; });
        };
        QCOMPARE(model.tunnels().tunnelListQuery().compare(tunnel(5), tunnel(6)), -1); // Web2, web10
        QCOMPARE(model.tunnels().tunnelListQuery().compare(tunnel(6), tunnel(5)), 1);
        QCOMPARE(model.tunnels().tunnelListQuery().compare(tunnel(5), tunnel(5)), 0);
        QVERIFY(model.tunnels().tunnelListQuery().sortsBefore(tunnel(5), tunnel(6)));
        // Sorting needs a strict order: no tunnel may come before itself.
        QVERIFY(!model.tunnels().tunnelListQuery().sortsBefore(tunnel(5), tunnel(5)));
        QVERIFY(model.tunnels().tunnelListQuery().matches(tunnel(120), QStringLiteral("80")));
        QVERIFY(!model.tunnels().tunnelListQuery().matches(tunnel(1234), QStringLiteral("80")));
    }

    void clearFiltersKeepsText()
    {
        TunnelFixture fixture;
        fixture.fill();
        LauncherModel &model = fixture.model;
        model.tunnels().setTunnelFilter(QStringLiteral("web"));
        // A search text alone does not count as an active filter.
        QVERIFY(!model.tunnels().isTunnelFilterActive());
        QSignalSpy active(&model.tunnels(), &TunnelListModel::tunnelFilterActiveChanged);
        model.tunnels().setTunnelTypeFilter(TunnelTypeFilter::Other);
        model.tunnels().setTunnelStarFilter(true);
        QVERIFY(model.tunnels().isTunnelFilterActive());
        // Two filters were set but the signal came once: it reports a change of the active state,
        // not each filter.
        QCOMPARE(active.count(), 1);
        model.tunnels().clearTunnelFilters();
        QVERIFY(!model.tunnels().isTunnelFilterActive());
        QCOMPARE(active.count(), 2);
        QCOMPARE(model.tunnels().tunnelFilter(), QStringLiteral("web"));
        QCOMPARE(fixture.displayedIds(), QList<int>({ 5, 6 }));
    }

    void renamedTunnelResorts()
    {
        TunnelFixture fixture;
        fixture.fill();
        Tunnel renamed = fixture.model.tunnelStore().tunnels().first()->proto(); // alpha, 12
        renamed.set_name("zz");
        // setProto() goes to the tunnel itself and not through the store's updateTunnel(), so the
        // list has to follow the tunnel's own change. 12 goes from first place to last.
        fixture.model.tunnelStore().tunnels().first()->setProto(renamed);
        QCOMPARE(fixture.displayedIds().last(), 12);
    }
};

int main(int argc, char *argv[])
{
    // A collator's order depends on its locale, so the class is run through this helper instead of
    // QTEST_MAIN.
    return runUnderCAndEnglishLocales<TestTunnelFilter>(argc, argv);
}
#include "tst_tunnelfilter.moc"
