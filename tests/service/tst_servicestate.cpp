// What the service keeps on disk: read back exactly, and refused when it
// cannot be trusted.

#include "ServiceState.h"

#include <QtTest>

// Checks the JSON form of ServiceState from both sides: one filled state has to survive toJson and
// fromJson, and a table of bad documents has to yield no state plus an error text. QtTest finds
// the rows for refusesBadFiles by the _data suffix, so the two must be renamed together.
class ServiceStateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundTrip();
    void refusesBadFiles_data();
    void refusesBadFiles();
};

void ServiceStateTest::roundTrip()
{
    ServiceState state = ServiceState::fresh();
    state.account = 10086;
    Tunnel tunnel;
    tunnel.set_id(41);
    tunnel.set_name("web");
    tunnel.set_local_port(8080);
    state.tunnels[10086].push_back(tunnel);
    state.nextTunnelId = 7; // lower than a stored id: must not be believed
    state.config.set_bypass_proxy(true);
    state.password = PasswordHash::create(QStringLiteral("pässword"));

    QString error;
    const auto loaded = ServiceState::fromJson(state.toJson(), &error);
    QVERIFY2(loaded, qPrintable(error));
    QCOMPARE(loaded->account, std::optional<int>(10086));
    QCOMPARE(loaded->tunnels.at(10086).size(), 1u);
    QCOMPARE(loaded->tunnels.at(10086).front().SerializeAsString(), tunnel.SerializeAsString());
    // The highest stored id is 41, so the counter comes back as 41 + 1 = 42, not the saved 7. Left
    // at 7, it would in time reach 41 again.
    QCOMPARE(loaded->nextTunnelId, 42);
    QVERIFY(loaded->config.bypass_proxy());
    QVERIFY(loaded->password.matches(QStringLiteral("pässword")));
    // One letter differs, so a conversion that dropped the umlaut before hashing would fail here.
    QVERIFY(!loaded->password.matches(QStringLiteral("password")));
    QVERIFY(!state.toJson().contains("pässword"));
}

void ServiceStateTest::refusesBadFiles_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("truncated") << QByteArray(R"({"version": 1, "config": {)");
    QTest::newRow("array") << QByteArray("[]");
    QTest::newRow("other version") << QByteArray(R"({"version": 2, "config": {}})");
    QTest::newRow("bad account") << QByteArray(R"({"version": 1, "account": "me", "config": {}})");
    QTest::newRow("bad tunnel") << QByteArray(
        R"({"version": 1, "tunnels": {"1": [{"nope": 1}]}, "config": {}})");
    // Keys under "tunnels" are account ids written as text; "x" is refused even though its list is
    // empty.
    QTest::newRow("bad account key") << QByteArray(R"({"version": 1, "tunnels": {"x": []}, "config": {}})");
    QTest::newRow("no config") << QByteArray(R"({"version": 1})");
    QTest::newRow("short hash") << QByteArray(
        R"({"version": 1, "config": {}, "password": {"salt": "AAAA", "hash": "AAAA", "iterations": 5}})");
}

void ServiceStateTest::refusesBadFiles()
{
    QFETCH(QByteArray, json);
    QString error;
    QVERIFY(!ServiceState::fromJson(json, &error));
    // A refusal has to come with a reason, not just an empty result.
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(ServiceStateTest)
#include "tst_servicestate.moc"
