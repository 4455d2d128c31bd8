// Tunnels carrying real traffic: visitors reach the node's address, the
// service relays them to a local service the test runs, and the figures
// and log lines the launcher shows come from those connections.

#include "ModelServiceFixture.h"
#include "ServiceHarness.h"
#include "TunnelRequest.h"

#include <QCryptographicHash>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtTest>

#include <functional>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Typed qint64 for comparisons with sizes and byte totals. At 1048576 it divides by four, as
// randomBytes() needs.
constexpr qint64 mebibyte = qint64(1024) * 1024;
constexpr quint16 remotePort = 24000;

// The id stays unset because the service assigns it, and add() reads it from the reply. The remote
// port travels as text, so 24000 is sent as "24000". Node 1 is the one reached at the harness's
// nodeAddress, which is why visitors connect there.
Tunnel forwardingTunnel(const char *type, quint16 localPort, quint16 remote = remotePort)
{
    Tunnel tunnel;
    tunnel.set_node(1);
    tunnel.set_name("web-demo");
    tunnel.set_type(type);
    tunnel.set_local_ip("127.0.0.1");
    tunnel.set_local_port(localPort);
    tunnel.set_remote(std::to_string(remote));
    tunnel.set_enabled(true);
    return tunnel;
}

// The size must be a multiple of 4, since whole 32-bit words are filled: 1048576 bytes are 262144
// words, while a size of 10 would leave its last two bytes uninitialised. The same seed gives the
// same bytes on each run.
QByteArray randomBytes(qint64 size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// An id missing from the update yields a default entry, whose connection count is zero. A wait for
// zero connections therefore also ends when the tunnel is no longer listed.
StatsEntry entryOf(const StatsUpdate &update, int id)
{
    const auto found = update.tunnels().find(id);
    return found == update.tunnels().end() ? StatsEntry() : found->second;
}

// Searches only what has been recorded so far and does not wait. Callers first wait for some other
// line or event that implies this one has arrived.
bool hasLine(const std::vector<Log> &lines, const QString &text)
{
    return std::any_of(lines.begin(), lines.end(),
        [&](const Log &line) { return QString::fromStdString(line.data()).contains(text); });
}

// Reads a plain socket until the peer stops sending, waiting at most 10 s
// for each part.
QByteArray readToEnd(int socket)
{
    QByteArray received;
    char chunk[4096];
    pollfd readable { socket, POLLIN, 0 };
    // poll() returns 1 for data and also for a close by the peer, 0 after ten quiet seconds and -1
    // on error. A peer that never ends its stream therefore costs a delay, not a hang, and the
    // caller gets what had arrived.
    while (::poll(&readable, 1, 10000) == 1) {
        const ssize_t got = ::recv(socket, chunk, sizeof chunk, 0);
        // Zero is the peer's orderly end of sending, a negative value an error; both end the
        // reading.
        if (got <= 0)
            break;
        received.append(chunk, got);
    }
    return received;
}

} // namespace

// A signed-in service with the test's tunnels, its streams recorded, and a
// local service for tcp tunnels.
class ForwardingFixture {
public:
    // A constructor cannot make the test function return on failure, so the outcome is left in
    // signedIn, which each test verifies first. `adjust` changes the options before the service
    // starts, because limits such as forwardLimits are passed in at that point.
    explicit ForwardingFixture(const std::function<void(ServiceOptions &)> &adjust = {})
    {
        ServiceOptions options = harness.options();
        if (adjust)
            adjust(options);
        core = harness.start(options);
        client = std::make_unique<VelmuxServiceAsyncClient>(harness.client());
        // The recorders are opened before signing in, so that what the login sets off, such as the
        // demo tunnels' starts and log lines, is captured too.
        log = std::make_unique<StreamRecorder<Log>>(*client);
        tunnels = std::make_unique<StreamRecorder<TunnelUpdate>>(*client);
        stats = std::make_unique<StreamRecorder<StatsUpdate>>(*client);
        // The order matters: a service that did not start skips the rest, and the first tunnel
        // message shows that the stream is delivering before the login changes anything.
        signedIn = core && tunnels->waitForCount(1) && harness.login(*client);
    }

    // Adds the tunnel and waits until it settled; returns its id, or 0 when
    // the call failed.
    int add(const Tunnel &tunnel)
    {
        const auto added = await(client->updateTunnel(tunnelRequest(TunnelUpdate::Add, tunnel)));
        if (!succeeded(added))
            return 0;
        // The id comes from the service's reply, since the request had none.
        const int id = std::get<TunnelUpdate>(added).tunnel().id();
        // Either end state counts as settled, so tests of failing starts can use add() as well.
        // The result of the wait is not returned: after a timeout the id still comes back, and the
        // caller's check of stateOf() is what fails.
        tunnels->waitForMessage([id](const TunnelUpdate &u) {
            return u.tunnel().id() == id
                && (u.tunnel().state() == Tunnel::RUNNING || u.tunnel().state() == Tunnel::CRASHED);
        });
        return id;
    }
    // A tcp tunnel to `local`; its id, or 0 when either could not be made.
    int addTcpTunnel()
    {
        // The listener is opened on the first call, on a port the system picks; later calls reuse
        // it, so several tunnels would share one local service.
        if (!local.isListening() && !local.listen(QHostAddress::LocalHost))
            return 0;
        return add(forwardingTunnel("tcp", local.serverPort()));
    }
    // Replays the recorded updates and keeps the last one for this id, so STARTED followed by
    // RUNNING gives RUNNING. With no update for the id the result is IDLE. It reflects only what
    // the stream has delivered up to now.
    Tunnel::State stateOf(int id) const
    {
        Tunnel::State state = Tunnel::IDLE;
        for (const TunnelUpdate &update : tunnels->messages) {
            if (update.tunnel().id() == id)
                state = update.tunnel().state();
        }
        return state;
    }
    // Needs at least one recorded statistics update, as it reads the last element without
    // checking. Tests call it once the tunnel has been running and updates are coming in.
    StatsEntry lastStats(int id) const { return entryOf(stats->messages.back(), id); }
    bool succeededCall(const TunnelUpdate &update) { return succeeded(await(client->updateTunnel(update))); }

    // Members are destroyed in reverse order: the recorders go before the client they were built
    // on, and the harness goes last. Keep the harness first when adding members.
    ServiceHarness harness;
    // Stays null when the service could not start, which leaves signedIn false. The "service
    // stopped" row calls stop() through it.
    ServiceCore *core = nullptr;
    std::unique_ptr<VelmuxServiceAsyncClient> client;
    std::unique_ptr<StreamRecorder<Log>> log;
    std::unique_ptr<StreamRecorder<TunnelUpdate>> tunnels;
    std::unique_ptr<StreamRecorder<StatsUpdate>> stats;
    bool signedIn = false;
    // Sockets taken from nextPendingConnection() are children of this server, so tests use them as
    // plain pointers and never delete them.
    QTcpServer local;
};

// Each test builds its own fixture and with it a fresh service, so no tunnel or port is carried
// over from one test to the next. Functions ending in _data supply the rows for the test of the
// same name.
class TunnelForwardingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nodesAreLoopbackAddressesOfTheirOwn();
    void tcpCarriesBytesBothWays();
    void halfCloseReachesTheOtherSide();
    void udpEchoesAndMappingsExpire();
    void refusingLocalServiceIsLoggedPerConnection_data();
    void refusingLocalServiceIsLoggedPerConnection();
    void connectionsBeyondTheLimitAreTurnedAway();
    void portInUseFailsTheStart_data();
    void portInUseFailsTheStart();
    void portInUseIsNotified();
    void privilegedPortNeedsTheRight();
    void endingATunnelClosesItsConnections_data();
    void endingATunnelClosesItsConnections();
    void otherTypesSaySoAndOpenNothing();
};

void TunnelForwardingTest::nodesAreLoopbackAddressesOfTheirOwn()
{
    ForwardingFixture fixture;
    QVERIFY(fixture.signedIn);
    StreamRecorder<StateUpdate> state(*fixture.client);
    QVERIFY(state.waitForCount(1));
    const auto &nodes = state.messages.front().nodes().nodes();
    QCOMPARE(nodes.size(), 3);
    const quint32 first = fixture.harness.nodeAddress.toIPv4Address();
    for (const auto &[id, node] : nodes) {
        const QHostAddress host(QString::fromStdString(node.host()));
        QVERIFY(host.isLoopback());
        QCOMPARE(host.toIPv4Address(), first + id - 1);
    }
}

void TunnelForwardingTest::tcpCarriesBytesBothWays()
{
    ForwardingFixture fixture;
    QVERIFY(fixture.signedIn);
    const int id = fixture.addTcpTunnel();
    QCOMPARE(fixture.stateOf(id), Tunnel::RUNNING);

    // Different seeds make the two payloads differ, so bytes echoed back or sent the wrong way
    // would not match the digests below.
    const QByteArray upstream = randomBytes(mebibyte, 1);
    const QByteArray downstream = randomBytes(mebibyte, 2);
    QTcpSocket visitor;
    visitor.connectToHost(fixture.harness.nodeAddress, remotePort);
    // This blocks without running the test's event loop, so the relay has to reach the local
    // service without help from this thread.
    QVERIFY(fixture.local.waitForNewConnection(10000));
    QTcpSocket *service = fixture.local.nextPendingConnection();
    // Both ways at once, so each direction has to wait for the other's
    // reader at times.
    visitor.write(upstream);
    service->write(downstream);
    QByteArray atService;
    QByteArray atVisitor;
    // The sockets send and receive only while the event loop runs inside qWaitFor(). The sizes are
    // compared with >=, so surplus bytes end the wait as well and are then caught by the digests.
    QVERIFY(QTest::qWaitFor(
        [&] {
            atService += service->readAll();
            atVisitor += visitor.readAll();
            return atService.size() >= mebibyte && atVisitor.size() >= mebibyte;
        },
        30000));
    QCOMPARE(sha256(atService), sha256(upstream));
    QCOMPARE(sha256(atVisitor), sha256(downstream));

    // The next statistics after the bytes arrived, or the one after it if
    // one was already on its way, carry exactly these totals.
    const std::size_t seen = fixture.stats->messages.size();
    // Waits for two more updates than were recorded: with 5 on record it waits for 7 and looks at
    // indexes 5 and 6.
    QVERIFY(fixture.stats->waitForCount(seen + 2));
    const auto agrees = [id](const StatsUpdate &update) {
        const StatsEntry entry = entryOf(update, id);
        return entry.total_dl() == mebibyte && entry.total_ul() == mebibyte && entry.connections() == 1;
    };
    QVERIFY(agrees(fixture.stats->messages.at(seen)) || agrees(fixture.stats->messages.at(seen + 1)));

    visitor.disconnectFromHost();
    // The count drops to zero once the visitor leaves, while the byte total checked next must
    // outlast the connection.
    QVERIFY(QTest::qWaitFor([&] { return fixture.lastStats(id).connections() == 0; }, 10000));
    QCOMPARE(fixture.lastStats(id).total_dl(), mebibyte);
}

void TunnelForwardingTest::halfCloseReachesTheOtherSide()
{
    ForwardingFixture fixture;
    QVERIFY(fixture.signedIn);
    const int id = fixture.addTcpTunnel();
    QCOMPARE(fixture.stateOf(id), Tunnel::RUNNING);

    // The visitor asks, then stops sending, and waits for the whole answer:
    // the local service sees the end of the request while it can still
    // answer.
    QTcpSocket visitor;
    visitor.connectToHost(fixture.harness.nodeAddress, remotePort);
    QVERIFY(visitor.waitForConnected(10000));
    visitor.write("request");
    // The request has to leave Qt's own buffer first. The shutdown below acts on the descriptor
    // directly, so anything still buffered in the QTcpSocket could no longer be sent.
    QVERIFY(visitor.waitForBytesWritten(10000));
    ::shutdown(static_cast<int>(visitor.socketDescriptor()), SHUT_WR);

    QVERIFY(fixture.local.waitForNewConnection(10000));
    QTcpSocket *accepted = fixture.local.nextPendingConnection();
    // The duplicate keeps the connection open when abort() closes Qt's descriptor. From then on
    // the test alone reads and writes it with plain calls, and Qt cannot react to the visitor's
    // half close by closing the other half.
    const int service = ::dup(static_cast<int>(accepted->socketDescriptor()));
    accepted->abort();
    QCOMPARE(readToEnd(service), QByteArray("request"));
    const QByteArray answer = randomBytes(qint64(256) * 1024, 3);
    QCOMPARE(::send(service, answer.constData(), answer.size(), 0), answer.size());
    ::close(service);

    QByteArray received;
    // The end of the connection, not a byte count, finishes this wait, so an answer that was cut
    // short or too long gets as far as the digest comparison.
    QVERIFY(QTest::qWaitFor(
        [&] {
            received += visitor.readAll();
            return visitor.state() == QAbstractSocket::UnconnectedState;
        },
        10000));
    received += visitor.readAll();
    QCOMPARE(sha256(received), sha256(answer));
}

void TunnelForwardingTest::udpEchoesAndMappingsExpire()
{
    // The idle time works from both sides: it must be long enough for both mappings to be counted
    // in one statistics update, and short enough for them to expire within the final ten-second
    // wait.
    ForwardingFixture fixture(
        [](ServiceOptions &options) { options.forwardLimits.udpIdle = std::chrono::milliseconds(1500); });
    QVERIFY(fixture.signedIn);
    QUdpSocket echo;
    QVERIFY(echo.bind(QHostAddress::LocalHost, 0));
    // Replies go to whichever address the datagram came from, which is the service's socket for
    // that visitor. The slot runs only while the event loop does, so the visitors below must wait
    // with qWaitFor() and not with a blocking call.
    connect(&echo, &QUdpSocket::readyRead, &echo, [&echo] {
        while (echo.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = echo.receiveDatagram();
            echo.writeDatagram(datagram.makeReply(datagram.data()));
        }
    });
    const int id = fixture.add(forwardingTunnel("udp", echo.localPort()));
    QCOMPARE(fixture.stateOf(id), Tunnel::RUNNING);

    // Two visitors, each answered on its own mapping.
    QUdpSocket first;
    QUdpSocket second;
    QVERIFY(first.bind(QHostAddress::LocalHost, 0) && second.bind(QHostAddress::LocalHost, 0));
    for (QUdpSocket *visitor : { &first, &second }) {
        // The visitor's own port is part of the payload, so an answer delivered through the other
        // visitor's mapping would be noticed.
        const QByteArray ping = "ping from " + QByteArray::number(visitor->localPort());
        visitor->writeDatagram(ping, fixture.harness.nodeAddress, remotePort);
        QVERIFY(QTest::qWaitFor([visitor] { return visitor->hasPendingDatagrams(); }, 10000));
        const QNetworkDatagram answer = visitor->receiveDatagram();
        QCOMPARE(answer.data(), ping);
        // The answer must come from the address and port the visitor wrote to, not from the socket
        // the service uses towards the local service.
        QCOMPARE(answer.senderAddress(), fixture.harness.nodeAddress);
        QCOMPARE(answer.senderPort(), remotePort);
    }
    // "ping from 12345" has 15 bytes, so the two pings make 30 in each direction. This counts on
    // both visitors' ports having five digits.
    const qint64 sent = QByteArray("ping from 12345").size() * 2;
    QVERIFY(fixture.stats->waitForMessage([id, sent](const StatsUpdate &update) {
        const StatsEntry entry = entryOf(update, id);
        return entry.connections() == 2 && entry.total_dl() == sent && entry.total_ul() == sent;
    }));
    // Quiet for longer than the idle time: both mappings are gone.
    QVERIFY(QTest::qWaitFor([&] { return fixture.lastStats(id).connections() == 0; }, 10000));
}

void TunnelForwardingTest::refusingLocalServiceIsLoggedPerConnection_data()
{
    QTest::addColumn<std::string>("level");
    QTest::addColumn<bool>("connectionLines");
    // The refusal itself is a warning and is expected at both levels. Only the informational lines
    // about starts and connections depend on the level.
    QTest::newRow("info") << std::string("info") << true;
    QTest::newRow("warn") << std::string("warn") << false;
}

void TunnelForwardingTest::refusingLocalServiceIsLoggedPerConnection()
{
    QFETCH(std::string, level);
    QFETCH(bool, connectionLines);
    ForwardingFixture fixture;
    QVERIFY(fixture.signedIn);
    StreamRecorder<StateUpdate> state(*fixture.client);
    QVERIFY(state.waitForCount(1));
    // Starts from the configuration the service reported, so that only the log level differs in
    // what is sent back.
    ServiceConfig config = state.messages.front().config();
    config.set_frpc_log_level(level);
    // Has to come before the tunnel is added, because the start line checked at the end is written
    // when the tunnel starts.
    QVERIFY(succeeded(await(fixture.client->updateConfig(config))));

    quint16 closedPort = 0;
    {
        // Listening briefly yields a port that was free. The server closes at the end of this
        // block, and connections to the port are then refused.
        QTcpServer gone;
        QVERIFY(gone.listen(QHostAddress::LocalHost));
        closedPort = gone.serverPort();
    }
    const int id = fixture.add(forwardingTunnel("tcp", closedPort));
    // The tunnel runs although nothing listens locally: the local service is contacted only when a
    // visitor arrives.
    QCOMPARE(fixture.stateOf(id), Tunnel::RUNNING);

    // One arg() call fills both places, as it replaces every occurrence of %1.
    const QString refused
        = QStringLiteral("[web-demo] connect to local service [127.0.0.1:%1] error: dial tcp "
                         "127.0.0.1:%1: Connection refused")
              .arg(closedPort);
    // The whole log is counted on each message and must hold exactly as many refusals as there
    // were visitors: one after the first round, two after the second. This shows that the line is
    // neither dropped nor merged for repeated failures.
    for (int round = 1; round <= 2; ++round) {
        QTcpSocket visitor;
        visitor.connectToHost(fixture.harness.nodeAddress, remotePort);
        // connectToHost() leaves the unconnected state at once, so this cannot succeed before the
        // service has closed the connection.
        QVERIFY(QTest::qWaitFor([&] { return visitor.state() == QAbstractSocket::UnconnectedState; }, 10000));
        QVERIFY(fixture.log->waitForMessage([&](const Log &) {
            return std::count_if(fixture.log->messages.begin(), fixture.log->messages.end(),
                       [&](const Log &line) { return QString::fromStdString(line.data()).contains(refused); })
                == round;
        }));
    }
    // The loop above has already waited for this line, so the search finds it and the iterator may
    // be dereferenced.
    const auto warning = std::find_if(fixture.log->messages.begin(), fixture.log->messages.end(),
        [&](const Log &line) { return QString::fromStdString(line.data()).contains(refused); });
    QCOMPARE(warning->category(), Log::Frpc);
    QCOMPARE(warning->level(), Log::Warn);
    QCOMPARE(warning->source(), "web-demo");
    QVERIFY(QString::fromStdString(warning->data()).contains(QStringLiteral(" [W] ")));
    // The demo account's own tunnels may have started before the level
    // changed; this one started after.
    QCOMPARE(
        hasLine(fixture.log->messages, QStringLiteral("[web-demo] new proxy connection")), connectionLines);
    QCOMPARE(
        hasLine(fixture.log->messages, QStringLiteral("[web-demo] start proxy success")), connectionLines);
}

void TunnelForwardingTest::connectionsBeyondTheLimitAreTurnedAway()
{
    ForwardingFixture fixture([](ServiceOptions &options) { options.forwardLimits.connections = 2; });
    QVERIFY(fixture.signedIn);
    const int id = fixture.addTcpTunnel();
    QCOMPARE(fixture.stateOf(id), Tunnel::RUNNING);

    // Whichever arrives last is turned away; the other two stay.
    QTcpSocket visitors[3];
    for (QTcpSocket &visitor : visitors)
        visitor.connectToHost(fixture.harness.nodeAddress, remotePort);
    const auto inState = [&visitors](QAbstractSocket::SocketState state) {
        return std::count_if(std::begin(visitors), std::end(visitors),
            [state](const QTcpSocket &visitor) { return visitor.state() == state; });
    };
    // A visitor over the limit may look connected for a moment before it is closed. Both counts
    // therefore have to hold at the same time: with a limit of 2 and three visitors, one closed
    // and two open.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return inState(QAbstractSocket::UnconnectedState) == 1
                && inState(QAbstractSocket::ConnectedState) == 2;
        },
        10000));
    QVERIFY(fixture.log->waitForMessage([](const Log &line) {
        return QString::fromStdString(line.data()).contains(u"[web-demo] too many connections (2)");
    }));
    QVERIFY(QTest::qWaitFor([&] { return fixture.lastStats(id).connections() == 2; }, 10000));
    // Checked again after the event loop has run for the statistics, to show that the two accepted
    // visitors were not dropped later.
    QCOMPARE(inState(QAbstractSocket::ConnectedState), 2);
}

void TunnelForwardingTest::portInUseFailsTheStart_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::newRow("tcp") << QByteArray("tcp");
    QTest::newRow("udp") << QByteArray("udp");
}

void TunnelForwardingTest::portInUseFailsTheStart()
{
    QFETCH(QByteArray, type);
    ForwardingFixture fixture;
    QVERIFY(fixture.signedIn);
    QTcpServer tcpHolder;
    QUdpSocket udpHolder;
    // Only the holder for the row's protocol is bound; the other stays unused. It has to hold the
    // port before the tunnel is added and keep it until the failure has been checked.
    QVERIFY(type == "tcp" ? tcpHolder.listen(fixture.harness.nodeAddress, remotePort)
                          : udpHolder.bind(fixture.harness.nodeAddress, remotePort));

    // No visitor connects in this test, so local port 9 is never contacted and nothing needs to
    // listen there.
    const int id = fixture.add(forwardingTunnel(type.constData(), 9));
    QCOMPARE(fixture.stateOf(id), Tunnel::CRASHED);
    QVERIFY(fixture.log->waitForMessage([](const Log &line) {
        return line.category() == Log::Alert && line.level() == Log::Warn && line.source() == "web-demo"
            && line.data() == "隧道 web-demo 启动失败: 远程端口已被占用";
    }));
    // hasLine() does not wait, so this line must have been recorded by the time the alert arrived.
    // The alert is compared whole, this one only in part.
    QVERIFY(hasLine(fixture.log->messages,
        QStringLiteral("[W] [control.go:180] [web-demo] start error: port already used")));

    // Once the port is free, switching the tunnel off and on starts it.
    tcpHolder.close();
    udpHolder.close();
    // Only the id and the enabled flag are sent. The tunnel has to run again afterwards, so an
    // Update must leave its stored name, type and ports alone.
    Tunnel switched;
    switched.set_id(id);
    switched.set_enabled(false);
    QVERIFY(fixture.succeededCall(tunnelRequest(TunnelUpdate::Update, switched)));
    switched.set_enabled(true);
    QVERIFY(fixture.succeededCall(tunnelRequest(TunnelUpdate::Update, switched)));
    QVERIFY(fixture.tunnels->waitForMessage([id](const TunnelUpdate &u) {
        return u.tunnel().id() == id && u.tunnel().state() == Tunnel::RUNNING;
    }));
}

// The launcher tells the user as it does for every failed start.
void TunnelForwardingTest::portInUseIsNotified()
{
    ModelServiceFixture fixture;
    QVERIFY(fixture.connect());
    // A second client of the same service adds the tunnel, so the launcher's model learns of the
    // failure from the service and not from a call of its own.
    const VelmuxServiceAsyncClient client = fixture.service.client();
    QVERIFY(fixture.service.login(client));
    QTcpServer holder;
    QVERIFY(holder.listen(fixture.service.nodeAddress, remotePort));
    QVERIFY(
        succeeded(await(client.updateTunnel(tunnelRequest(TunnelUpdate::Add, forwardingTunnel("tcp", 9))))));

    // A reference, not a copy, so that the wait below sees notifications posted later.
    const QList<FakeNotifications::Posted> &posted = fixture.platform.notifications.posted;
    QVERIFY(QTest::qWaitFor(
        [&] {
            return std::any_of(posted.begin(), posted.end(), [](const FakeNotifications::Posted &p) {
                return p.title == u"web-demo" && p.subtitle == u"隧道 web-demo 启动失败: 远程端口已被占用";
            });
        },
        10000));
    // Waited for separately, because the notification and the tunnel store need not be updated at
    // the same moment.
    QVERIFY(QTest::qWaitFor(
        [&] {
            const auto &tunnels = fixture.model->tunnelStore().tunnels();
            return std::any_of(tunnels.begin(), tunnels.end(), [](const TunnelModel *tunnel) {
                return tunnel->proto().name() == "web-demo" && tunnel->proto().state() == Tunnel::CRASHED;
            });
        },
        10000));
}

void TunnelForwardingTest::privilegedPortNeedsTheRight()
{
    ForwardingFixture fixture;
    QVERIFY(fixture.signedIn);
    {
        // Root, or a system that lets everybody have low ports, may bind it.
        QTcpServer probe;
        // Tries the same address and port the tunnel will ask for. If it succeeds, the failure
        // cannot be produced here and the test is skipped.
        if (probe.listen(fixture.harness.nodeAddress, 80))
            QSKIP("this user may listen on port 80");
    }
    const int id = fixture.add(forwardingTunnel("tcp", 9, 80));
    QCOMPARE(fixture.stateOf(id), Tunnel::CRASHED);
    QVERIFY(fixture.log->waitForMessage([](const Log &line) {
        return line.category() == Log::Alert && line.level() == Log::Warn
            && line.data() == "隧道 web-demo 启动失败: 没有权限使用远程端口 80";
    }));
    QVERIFY(hasLine(
        fixture.log->messages, QStringLiteral("start error: permission denied to listen on port 80")));
}

void TunnelForwardingTest::endingATunnelClosesItsConnections_data()
{
    // Each row carries the action that ends the tunnel, given the fixture and the tunnel's id; it
    // returns whether the action succeeded.
    QTest::addColumn<std::function<bool(ForwardingFixture &, int)>>("end");
    QTest::addColumn<bool>("movesToNewPort");

    // Makes the action for rows that differ only in the kind of request and one change to the
    // tunnel. Both are captured by value, since the action runs after this function has returned.
    const auto call = [](TunnelUpdate::Action action, auto change) {
        return std::function<bool(ForwardingFixture &, int)>(
            [action, change](ForwardingFixture &fixture, int id) {
                Tunnel tunnel = forwardingTunnel("tcp", 0);
                tunnel.set_id(id);
                change(tunnel);
                return fixture.succeededCall(tunnelRequest(action, tunnel));
            });
    };
    QTest::newRow("switched off") << call(TunnelUpdate::Update, [](Tunnel &t) { t.set_enabled(false); })
                                  << false;
    QTest::newRow("deleted") << call(TunnelUpdate::Delete, [](Tunnel &) {}) << false;
    QTest::newRow("edited to a new port") << std::function<bool(ForwardingFixture &, int)>(
        [](ForwardingFixture &fixture, int id) {
            // An Edit carries a whole tunnel, so it starts from the last recorded update and
            // changes just the remote port, from 24000 to 24001.
            Tunnel tunnel = fixture.tunnels->messages.back().tunnel();
            tunnel.set_id(id);
            tunnel.set_remote(std::to_string(remotePort + 1));
            return fixture.succeededCall(tunnelRequest(TunnelUpdate::Edit, tunnel));
        }) << true;
    QTest::newRow("signed out") << std::function<bool(ForwardingFixture &, int)>(
        [](ForwardingFixture &fixture, int) { return succeeded(await(fixture.client->logout(Empty()))); })
                                << false;
    QTest::newRow("service stopped") << std::function<bool(ForwardingFixture &, int)>(
        [](ForwardingFixture &fixture, int) {
            // Stops the service directly instead of through a client call, so there is no reply to
            // judge.
            fixture.core->stop();
            return true;
        }) << false;
}

void TunnelForwardingTest::endingATunnelClosesItsConnections()
{
    QFETCH(std::function<bool(ForwardingFixture &, int)>, end);
    QFETCH(bool, movesToNewPort);
    ForwardingFixture fixture;
    QVERIFY(fixture.signedIn);
    const int id = fixture.addTcpTunnel();
    QCOMPARE(fixture.stateOf(id), Tunnel::RUNNING);

    // A live connection: a byte went through it both ways.
    QTcpSocket visitor;
    visitor.connectToHost(fixture.harness.nodeAddress, remotePort);
    QVERIFY(fixture.local.waitForNewConnection(10000));
    QTcpSocket *service = fixture.local.nextPendingConnection();
    visitor.write("?");
    // A visitor's connection alone does not prove that the relay works. One byte received at each
    // end does, so what closes below is a working connection.
    QVERIFY(QTest::qWaitFor([&] { return service->bytesAvailable() == 1; }, 10000));
    service->write("!");
    QVERIFY(QTest::qWaitFor([&] { return visitor.bytesAvailable() == 1; }, 10000));

    QVERIFY(end(fixture, id));
    // Both halves of the relay have to end: the visitor's connection to the node and the service's
    // connection to the local server.
    QVERIFY(QTest::qWaitFor([&] { return visitor.state() == QAbstractSocket::UnconnectedState; }, 10000));
    QVERIFY(QTest::qWaitFor([&] { return service->state() == QAbstractSocket::UnconnectedState; }, 10000));

    // The old port is free again, for anyone.
    QTcpServer taker;
    // Qt lets a server on Unix reuse an address with old connections still winding down, so what
    // would make this fail is a listener left open on the port.
    QVERIFY2(taker.listen(fixture.harness.nodeAddress, remotePort), qPrintable(taker.errorString()));
    if (movesToNewPort) {
        // Restarted on the new port: started again, then running.
        QVERIFY(QTest::qWaitFor(
            [&] {
                // One start came from adding the tunnel, the second from the edit. Checking for
                // RUNNING alone could succeed on the state from before the restart.
                const auto starts = std::count_if(fixture.tunnels->messages.begin(),
                    fixture.tunnels->messages.end(), [id](const TunnelUpdate &u) {
                        return u.tunnel().id() == id && u.tunnel().state() == Tunnel::STARTED;
                    });
                return starts == 2 && fixture.stateOf(id) == Tunnel::RUNNING;
            },
            10000));
        QTcpSocket again;
        // The local service is unchanged by the edit, so a visitor on port 24001 must reach the
        // same listener as before.
        again.connectToHost(fixture.harness.nodeAddress, remotePort + 1);
        QVERIFY(fixture.local.waitForNewConnection(10000));
    }
}

void TunnelForwardingTest::otherTypesSaySoAndOpenNothing()
{
    ForwardingFixture fixture;
    QVERIFY(fixture.signedIn);
    // The demo account's "blog" is an http tunnel.
    QVERIFY(fixture.log->waitForMessage([](const Log &line) {
        return line.source() == "blog"
            && QString::fromStdString(line.data())
                   .contains(u"[blog] http tunnels are simulated on this machine: nothing is forwarded");
    }));
    // A simulated tunnel still reports RUNNING, so this state alone does not mean that traffic is
    // forwarded.
    QVERIFY(fixture.tunnels->waitForMessage([](const TunnelUpdate &u) {
        return u.tunnel().name() == "blog" && u.tunnel().state() == Tunnel::RUNNING;
    }));
}

QTEST_GUILESS_MAIN(TunnelForwardingTest)
#include "tst_tunnelforwarding.moc"
