// Wire and JSON forms of the schema: what peers and the web page rely on.
#include "ProtoJson.h"
#include "velmux.pb.h"

#include <QtTest>

namespace {

QByteArray encode(const google::protobuf::Message &message)
{
    return QByteArray::fromStdString(message.SerializeAsString());
}

} // namespace

class TestMessages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tunnelEncodesInFieldNumberOrder()
    {
        Tunnel tunnel;
        tunnel.set_id(5);
        tunnel.set_local_ip("127.0.0.1");
        tunnel.set_enabled(true);
        // field 1 varint 5, field 8 varint 1, field 10 length 9 "127.0.0.1"
        QCOMPARE(encode(tunnel),
            QByteArray::fromHex("0805"
                                "4001"
                                "5209")
                + "127.0.0.1");
    }

    void defaultsAreNotWritten()
    {
        Log log;
        log.set_level(Log::Debug);
        log.set_source("svc");
        QCOMPARE(encode(log), QByteArray::fromHex("2203") + "svc");
        Log decoded;
        QVERIFY(decoded.ParseFromString(encode(log).toStdString()));
        QCOMPARE(decoded.level(), Log::Debug);
    }

    void repeatedInt64IsPacked()
    {
        User user;
        user.add_traffic(1);
        user.add_traffic(2);
        QCOMPARE(encode(user), QByteArray::fromHex("4a020102"));
    }

    void unknownEnumNumbersRoundTrip()
    {
        const QByteArray wire = QByteArray::fromHex("0807"); // action = 7
        TunnelUpdate update;
        QVERIFY(update.ParseFromString(wire.toStdString()));
        QCOMPARE(static_cast<int>(update.action()), 7);
        QVERIFY(!TunnelUpdate::Action_IsValid(update.action()));
        QCOMPARE(encode(update), wire);
    }

    void clearActionKeepsNumberAndName()
    {
        TunnelUpdate update;
        update.set_action(TunnelUpdate::Clear_);
        QCOMPARE(encode(update), QByteArray::fromHex("0804"));
        QCOMPARE(ProtoJson::toJson(update), QStringLiteral(R"({"action":"Clear"})"));
    }

    void subMessagesHavePresence()
    {
        StateUpdate onlyConfig;
        onlyConfig.mutable_config();
        StateUpdate decoded;
        QVERIFY(decoded.ParseFromString(onlyConfig.SerializeAsString()));
        QVERIFY(decoded.has_config());
        QVERIFY(!decoded.has_user());
        QVERIFY(!decoded.has_nodes());
        QVERIFY(!decoded.has_update());
        QVERIFY(!decoded.has_notifications());

        StateUpdate emptyUser;
        emptyUser.mutable_user();
        QVERIFY(decoded.ParseFromString(emptyUser.SerializeAsString()));
        QVERIFY(decoded.has_user());
        QCOMPARE(decoded.user().status(), User::Unknown);
    }

    void unknownFieldsSurvive()
    {
        Node node;
        node.set_id(3);
        // Field 99, length-delimited "hi": tag (99 << 3 | 2) = 794 = 0x9a 0x06.
        const QByteArray wire = encode(node) + QByteArray::fromHex("9a06026869");
        Node decoded;
        QVERIFY(decoded.ParseFromString(wire.toStdString()));
        QCOMPARE(decoded.id(), 3);
        QCOMPARE(encode(decoded), wire);
    }

    void malformedInputIsRejected()
    {
        Tunnel tunnel;
        QVERIFY(!tunnel.ParseFromString(QByteArray::fromHex("1a05616263").toStdString())); // truncated
    }

    void jsonUsesJsonNamesAndEnumNames()
    {
        Tunnel tunnel;
        tunnel.set_local_ip("127.0.0.1");
        tunnel.set_local_port(22);
        tunnel.set_frpc_state(3);
        tunnel.set_state(Tunnel::RUNNING);
        QCOMPARE(ProtoJson::toJson(tunnel),
            QStringLiteral(R"({"state":"RUNNING","localIp":"127.0.0.1","localPort":22,"frpcState":3})"));

        User user;
        user.mutable_group()->set_expires(1700000000);
        QCOMPARE(ProtoJson::toJson(user), QStringLiteral(R"({"group":{"expires":"1700000000"}})"));
    }

    void jsonParsing_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("localIp");

        QTest::newRow("json name") << R"({"localIp":"10.0.0.1"})" << true << "10.0.0.1";
        QTest::newRow("proto name") << R"({"local_ip":"10.0.0.1"})" << true << "10.0.0.1";
        QTest::newRow("enum by name") << R"({"state":"CRASHED"})" << true << "";
        QTest::newRow("enum by number") << R"({"state":4})" << true << "";
        QTest::newRow("unknown field") << R"({"localIp":"x","bogus":1})" << false << "";
        QTest::newRow("unknown enum name") << R"({"state":"FLYING"})" << false << "";
        QTest::newRow("wrong type") << R"({"localPort":"abc"})" << false << "";
        QTest::newRow("not json") << "{" << false << "";
    }

    void jsonParsing()
    {
        QFETCH(QString, json);
        QFETCH(bool, accepted);
        QFETCH(QString, localIp);

        Tunnel tunnel;
        const QString error = ProtoJson::fromJson(json, &tunnel);
        QCOMPARE(error.isEmpty(), accepted);
        QCOMPARE(QString::fromStdString(tunnel.local_ip()), localIp);
    }

    void deepJsonIsRefusedWithoutCrashing()
    {
        // Input from a web page: absurd nesting must come back as an error,
        // not exhaust the stack.
        const int depth = 100000;
        const QString json = QStringLiteral(R"({"tunnel":%1%2})")
                                 .arg(QString(depth, QLatin1Char('[')), QString(depth, QLatin1Char(']')));
        TunnelUpdate update;
        QVERIFY(!ProtoJson::fromJson(json, &update).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestMessages)
#include "tst_messages.moc"
