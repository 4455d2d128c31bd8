/*
 * Checks the byte-count formatter, the texts a TunnelModel derives from its record and node, and
 * the request that switching a tunnel on or off sends. The tests build a LauncherModel on a
 * FakePlatform, append a record to its tunnel store and read the TunnelModel that comes back.
 * Nodes arrive separately through the service's node list, and the order of the two is varied to
 * show that texts follow a late node. The last test also runs a fake server on a local socket to
 * see the exact request and how a refusal comes back.
 */
#include "FakePlatform.h"
#include "FakeVelmuxServer.h"
#include "FormatTraffic.h"
#include "LauncherModel.h"
#include "NodeModel.h"
#include "TunnelModel.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

Tunnel makeTunnel(const char *type, const char *remote, int node = 1)
{
    Tunnel tunnel;
    tunnel.set_id(1234);
    tunnel.set_node(node);
    tunnel.set_type(type);
    tunnel.set_remote(remote);
    tunnel.set_local_ip("127.0.0.1");
    tunnel.set_local_port(22);
    return tunnel;
}

// A node as the service sends it; merged as a later step.
void addNode(LauncherModel &model, int id, const char *name, const char *host)
{
    NodeList list;
    // Indexing the protobuf map creates the entry, and its key must match the id set on the node.
    Node &node = (*list.mutable_nodes())[id];
    node.set_id(id);
    node.set_name(name);
    node.set_host(host);
    model.service().nodes().merge(list);
    // The merge takes effect through the event loop, so this spins it until the node can be found.
    // Texts read right after the call then see the node.
    QTRY_VERIFY(model.service().nodes().node(id));
}

} // namespace

class TestTunnelModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void formatTraffic_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // The steps are powers of 1024, and negative counts read as zero. Decimals go once the
        // number has three digits: 10752 / 1024 is 10.5 and keeps one, 123456789 / 1048576 is
        // about 117.7 and becomes 118. The unit is picked before rounding, so 1048575 gives "1024
        // K", not "1 M". T has no larger unit after it here, hence "1024 T".
        const std::pair<qint64, const char *> examples[] = {
            { 0, "0 B" }, { -1, "0 B" }, { 512, "512 B" }, { 1023, "1023 B" }, { 1024, "1 K" },
            { 1025, "1 K" }, { 1536, "1.5 K" }, { 10752, "10.5 K" }, { 102400, "100 K" },
            { 1048575, "1024 K" }, { 1048576, "1 M" }, { 123456789, "118 M" },
            { qint64(5.5 * 1024 * 1024 * 1024), "5.5 G" }, { qint64(1) << 50, "1024 T" },
            { 1126, "1.1 K" }, // 1.0996 rounds to 1.10, trailing zero dropped
        };
        // The byte count doubles as the row name, so a failure names the input that caused it.
        for (const auto &[bytes, text] : examples)
            QTest::addRow("%lld", bytes) << bytes << QString::fromUtf8(text);
    }

    void formatTraffic()
    {
        QFETCH(qint64, bytes);
        // The leading :: is needed: without it the name would find this slot, not the free
        // function.
        QTEST(::formatTraffic(bytes), "text");
    }

    // Rows vary the type, the remote and the node. Nodes 1 and 2 are added by the test, 2 with an
    // empty name and host; node 9 is not added at all.
    void derivedTexts_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("remote");
        QTest::addColumn<int>("node");
        QTest::addColumn<QString>("displayType");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("nodeName");

        QTest::newRow("tcp") << QByteArray("tcp") << QByteArray("23456") << 1 << "TCP"
                             << "TCP 23456 → 127.0.0.1:22"
                             << "h.example:23456"
                             << "Node one";
        // The empty remote leaves its place in the summary, hence the two spaces before the arrow,
        // and there is no address without a port.
        QTest::newRow("udp empty remote") << QByteArray("udp") << QByteArray("") << 1 << "UDP"
                                          << "UDP  → 127.0.0.1:22"
                                          << ""
                                          << "Node one";
        // Type matching ignores case: "HTTP" still gives the lower-case scheme in the address.
        QTest::newRow("upper-case HTTP") << QByteArray("HTTP") << QByteArray("d.example") << 1 << "HTTP"
                                         << "HTTP → 127.0.0.1:22"
                                         << "http://d.example"
                                         << "Node one";
        QTest::newRow("https") << QByteArray("https") << QByteArray("d.example") << 1 << "HTTPS"
                               << "HTTPS → 127.0.0.1:22"
                               << "https://d.example"
                               << "Node one";
        QTest::newRow("https blank remote") << QByteArray("https") << QByteArray("   ") << 1 << "HTTPS"
                                            << "HTTPS → 127.0.0.1:22"
                                            << ""
                                            << "Node one";
        // The summary drops the remote and the arrow, yet the address is formed as for tcp.
        QTest::newRow("etcp") << QByteArray("etcp") << QByteArray("1234") << 1 << "ETCP"
                              << "ETCP 127.0.0.1:22"
                              << "h.example:1234"
                              << "Node one";
        // An id that matches no node gives the fallback name, and no host means no address.
        QTest::newRow("tcp unknown node") << QByteArray("tcp") << QByteArray("23456") << 9 << "TCP"
                                          << "TCP 23456 → 127.0.0.1:22"
                                          << ""
                                          << "未知节点";
        // This node is known, so its empty name is shown as it is; the fallback is for unknown
        // ids.
        QTest::newRow("tcp node without host") << QByteArray("tcp") << QByteArray("23456") << 2 << "TCP"
                                               << "TCP 23456 → 127.0.0.1:22"
                                               << ""
                                               << "";
        QTest::newRow("xtcp") << QByteArray("xtcp") << QByteArray("5") << 1 << "XTCP"
                              << "XTCP"
                              << ""
                              << "Node one";
        QTest::newRow("empty type") << QByteArray("") << QByteArray("5") << 1 << ""
                                    << ""
                                    << ""
                                    << "Node one";
    }

    void derivedTexts()
    {
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, remote);
        QFETCH(int, node);
        FakePlatform platform;
        LauncherModel model(platform.platform());
        addNode(model, 1, "Node one", "h.example");
        addNode(model, 2, "", "");
        TunnelModel *tunnel
            = model.tunnelStore().appendTunnel(makeTunnel(type.constData(), remote.constData(), node));
        QTEST(tunnel->displayType(), "displayType");
        QTEST(tunnel->connectionSummary(), "summary");
        QTEST(tunnel->connectionAddress(), "address");
        QTEST(tunnel->nodeName(), "nodeName");
    }

    // The reverse order of derivedTexts: the tunnel exists first and must pick up its node
    // afterwards.
    void nodeArrivingLaterShows()
    {
        FakePlatform platform;
        LauncherModel model(platform.platform());
        TunnelModel *tunnel = model.tunnelStore().appendTunnel(makeTunnel("tcp", "80"));
        QCOMPARE(tunnel->nodeName(), QStringLiteral("未知节点"));
        QSignalSpy place(tunnel, &TunnelModel::placeChanged);
        addNode(model, 1, "late", "l.example");
        // One merge gives one signal, which covers both the name and the address.
        QCOMPARE(place.count(), 1);
        QCOMPARE(tunnel->nodeName(), QStringLiteral("late"));
        QCOMPARE(tunnel->connectionAddress(), QStringLiteral("l.example:80"));
    }

    void notes_data()
    {
        QTest::addColumn<QByteArray>("note");
        QTest::addColumn<bool>("hasNote");
        QTest::addColumn<QString>("idWithNote");
        QTest::newRow("none") << QByteArray() << false << "#1234";
        QTest::newRow("blank") << QByteArray(" \n\t ") << false << "#1234";
        // Trimming decides whether there is a note, but the text shown keeps its spaces and line
        // break.
        QTest::newRow("padded") << QByteArray("  ssh box \n") << true << "#1234\n  ssh box \n";
    }

    void notes()
    {
        QFETCH(QByteArray, note);
        FakePlatform platform;
        LauncherModel model(platform.platform());
        Tunnel proto = makeTunnel("tcp", "1");
        proto.set_note(note.toStdString());
        TunnelModel *tunnel = model.tunnelStore().appendTunnel(proto);
        QTEST(tunnel->hasNote(), "hasNote");
        QTEST(tunnel->idWithNote(), "idWithNote");
    }

    void setEnabledWithoutConnectionSendsNothing()
    {
        FakePlatform platform;
        LauncherModel model(platform.platform());
        TunnelModel *tunnel = model.tunnelStore().appendTunnel(makeTunnel("tcp", "1"));
        QFuture<void> done = tunnel->setEnabled(true);
        QVERIFY(done.isFinished());
        // Waiting on a QFuture rethrows an exception stored in it, so getting past this line shows
        // the call ended without an error.
        done.waitForFinished(); // does not throw
        // The setter does not store the value: the getter still gives the record's flag.
        tunnel->setIsEnabled(true);
        QCOMPARE(tunnel->isEnabled(), false);
    }

    void setEnabledSendsOnlyIdAndFlag()
    {
        // Locals are destroyed in reverse order, so the directory outlives the server and the
        // model that use the socket in it.
        QTemporaryDir dir;
        const QString socket = dir.filePath(QStringLiteral("s.sock"));
        FakeVelmuxServer server(socket);
        FakePlatform platform;
        LauncherModel model(platform.platform());
        QString error;
        model.commands().setRpc(VelmuxServiceAsyncClient::open(socket, &error));
        QVERIFY2(model.commands().rpc(), qPrintable(error));

        Tunnel proto = makeTunnel("tcp", "23456");
        // The name and note are there to be left out: a request that copied the whole record would
        // differ from the expected one.
        proto.set_name("web");
        proto.set_note("note");
        TunnelModel *tunnel = model.tunnelStore().appendTunnel(proto);
        QFuture<void> done = tunnel->setEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(done.isFinished(), 10000);
        QVERIFY(!done.isCanceled());

        TunnelUpdate expected;
        expected.set_action(TunnelUpdate::Update);
        expected.mutable_tunnel()->set_id(1234);
        expected.mutable_tunnel()->set_enabled(true);
        const QList<TunnelUpdate> sent = server.updateTunnelRequests();
        QCOMPARE(sent.size(), 1);
        // Comparing serialized bytes also catches an extra field that happens to be set in the
        // request.
        QCOMPARE(sent[0].SerializeAsString(), expected.SerializeAsString());
        QCOMPARE(tunnel->isEnabled(), false); // only the service's report changes it

        server.failUpdateTunnel(grpc::StatusCode::PERMISSION_DENIED);
        QFuture<void> refused = tunnel->setEnabled(false);
        QTRY_VERIFY_WITH_TIMEOUT(refused.isFinished(), 10000);
        // Zero is gRPC's OK, so if nothing is thrown the comparison below fails.
        int code = 0;
        try {
            refused.waitForFinished();
        } catch (const RpcError &e) {
            code = e.code();
        }
        QCOMPARE(code, int(grpc::StatusCode::PERMISSION_DENIED));
        model.commands().rpc()->close();
    }
};

// No GUI application is needed here. The moc include follows because the Q_OBJECT class is defined
// in this source file.
QTEST_GUILESS_MAIN(TestTunnelModel)
#include "tst_tunnelmodel.moc"
