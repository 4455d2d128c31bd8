// The launcher model against a real service core on a temporary socket:
// what the streams bring, how a connection ends and comes back, the command
// runner's alerts and the status notifications.

#include "ModelServiceFixture.h"
#include "ServiceConnection.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

using Kind = ServiceStreams::Kind;

// Each message gets the type "tcp". The name may be left out for actions that need none, as with
// Delete and Clear_, and is then an empty string.
TunnelUpdate tunnelMessage(TunnelUpdate::Action action, int id, const char *name = "")
{
    TunnelUpdate message;
    message.set_action(action);
    message.mutable_tunnel()->set_id(id);
    message.mutable_tunnel()->set_name(name);
    message.mutable_tunnel()->set_type("tcp");
    return message;
}

StatsEntry counters(qint64 up, qint64 down, int connections)
{
    StatsEntry entry;
    entry.set_total_ul(up);
    entry.set_total_dl(down);
    entry.set_connections(connections);
    return entry;
}

// Builds an update with a single map entry. A test that needs several tunnels in one message adds
// the others through mutable_tunnels(), as clearThenAddsKeepsStarsAndCounters does.
StatsUpdate statsMessage(int id, const StatsEntry &entry)
{
    StatsUpdate message;
    (*message.mutable_tunnels())[id] = entry;
    return message;
}

Log logMessage(Log::Category category, Log::Level level, const char *source, const char *data)
{
    Log message;
    message.set_category(category);
    message.set_level(level);
    message.set_source(source);
    message.set_data(data);
    return message;
}

// Compares the text of a record exactly and ignores its source and level, so a test has to push a
// text that occurs nowhere else in the log.
bool hasLog(const LauncherModel &model, const QString &data)
{
    return std::any_of(model.logs().records().cbegin(), model.logs().records().cend(),
        [&](const LogRecord &record) { return record->data == data; });
}

// Stands in for the model below one connection: records what the connection
// does to it, and answers the version check as told.
class RecordingTarget : public ConnectionTarget {
public:
    // The answer of checkComponentVersions. True makes the connection give up before it reports
    // itself connected, which counts as an ending without an error.
    bool dropOnCheck = false;
    std::optional<VelmuxServiceAsyncClient> rpc;
    // Stays true once a client has been handed over. The connection takes the client back at its
    // end, so rpc alone could not tell "never set" from "set and removed".
    bool rpcWasSet = false;
    // Keeps the calls in order rather than the latest state: an empty list shows that the
    // connection was never reported up, and { true, false } shows one rise and one fall.
    QList<bool> connectedChanges;
    // One count for all four streams together; it shows that something arrived, not from which
    // stream.
    int messages = 0;

    void setRpc(std::optional<VelmuxServiceAsyncClient> client) override
    {
        rpcWasSet = rpcWasSet || client.has_value();
        rpc = std::move(client);
    }
    void applyStateUpdate(const StateUpdate &) override { ++messages; }
    void applyLog(const Log &) override { ++messages; }
    void applyTunnelUpdate(const TunnelUpdate &) override { ++messages; }
    void applyStatsUpdate(const StatsUpdate &) override { ++messages; }
    // The future is already finished when it is returned, so the connection meets the answer at
    // once and no test has to wait for a version check.
    QFuture<bool> checkComponentVersions() override { return QtFuture::makeReadyFuture(dropOnCheck); }
    void setConnected(bool connected) override { connectedChanges.append(connected); }
    void setConnectionError(bool) override { }
    void resetServiceMirrors() override { }
};

// Selects both the setup before the connection starts and the action taken afterwards in
// connectionEndings. A new value needs a row in the table and a case in the switch there.
enum class Ending {
    StreamEndsRightAfterFirstMessage,
    StreamEndsWithoutMessage,
    StreamFailsBeforeFirstMessage,
    StreamNeverSendsFirstMessage,
    StreamFailsWhileUp,
    ServiceStopsWhileUp,
    VersionCheckDrops,
};

} // namespace

// Lets the enum serve as a column type for addColumn and QFETCH. The macro has to stand at global
// scope, outside the unnamed namespace that holds the enum.
Q_DECLARE_METATYPE(Ending)
Q_DECLARE_METATYPE(ServiceOptions::DemoUpdate)

class ServiceConnectionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot with the slot of the same name ending in _data: it fills the table
    // first, then runs the test once per row. A rename has to change both names.
    void connectionEndings_data();
    void connectionEndings();
    void duplicateTunnelIds();
    void statsBeforeAdd();
    void clearThenAddsKeepsStarsAndCounters();
    void stateUpdateCarriesOnlyPresentFields();
    void logStreamEndingResetsTheModel();
    void nodesOfAnEndedConnectionStayGone();
    void serviceStoppingWhileUpThenBack();
    void versionCheckDropsTheConnectionBeforeUp();
    void runnerAlerts_data();
    void runnerAlerts();
    void settingsFlippedInARow_data();
    void settingsFlippedInARow();
    void checkUpdateOutcomes_data();
    void checkUpdateOutcomes();
    void confirmUpdate();
    void notificationFilter_data();
    void notificationFilter();
    void fullShutdownAsksTheConnectedService();
};

void ServiceConnectionTest::connectionEndings_data()
{
    QTest::addColumn<Ending>("ending");
    // Other values are gRPC status codes, for example 14 for UNAVAILABLE, 7 for PERMISSION_DENIED
    // and 4 for DEADLINE_EXCEEDED.
    QTest::addColumn<int>("code"); // -1: ended without an error
    QTest::addColumn<QString>("message");
    QTest::addColumn<QList<bool>>("connectedChanges");

    const QList<bool> upThenDown { true, false };
    // The log stream ends while the connection is still being set up, yet the row expects a rise
    // and then a fall: the end of a stream that has delivered its first message only counts once
    // the connection is up.
    QTest::newRow("a stream ends right after its first message")
        << Ending::StreamEndsRightAfterFirstMessage << 14 << QStringLiteral("RPC stream closed")
        << upThenDown;
    QTest::newRow("a stream ends without a message")
        << Ending::StreamEndsWithoutMessage << 5 << QStringLiteral("Empty stream") << QList<bool> {};
    QTest::newRow("a stream fails before its first message")
        << Ending::StreamFailsBeforeFirstMessage << 7 << QStringLiteral("not for you") << QList<bool> {};
    // The 1500 ms in this text come from the timeout given to the ServiceConnection constructor in
    // connectionEndings, so the two have to change together.
    QTest::newRow("a stream never sends its first message")
        << Ending::StreamNeverSendsFirstMessage << 4
        << QStringLiteral("The service sent no first message within 1500 ms") << QList<bool> {};
    QTest::newRow("a stream fails while up")
        << Ending::StreamFailsWhileUp << 13 << QStringLiteral("broken") << upThenDown;
    // The null message switches off the text comparison for this row; only the code is checked
    // when the whole service goes away.
    QTest::newRow("the service stops while up")
        << Ending::ServiceStopsWhileUp << 14 << QString() << upThenDown;
    QTest::newRow("the version check drops the connection")
        << Ending::VersionCheckDrops << -1 << QString() << QList<bool> {};
}

// Each row runs in three steps: holds and failures are set before start(), the ending is triggered
// once the connection has reached the right point, and the single finished signal is then checked
// along with what the target recorded.
void ServiceConnectionTest::connectionEndings()
{
    QFETCH(Ending, ending);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(QList<bool>, connectedChanges);

    ServiceHarness service;
    QVERIFY(service.start());
    ServiceControl &control = service.core->control();
    RecordingTarget target;
    target.dropOnCheck = ending == Ending::VersionCheckDrops;
    // Holding back the tunnel stream keeps the connection from coming up, which leaves time to end
    // the log stream in between.
    if (ending == Ending::StreamEndsRightAfterFirstMessage)
        control.holdFirstMessages(Kind::Tunnels, true);
    if (ending == Ending::StreamEndsWithoutMessage)
        control.holdFirstMessages(Kind::Log, true);
    if (ending == Ending::StreamNeverSendsFirstMessage)
        control.holdFirstMessages(Kind::State, true);
    // Has to be in place before connection.start(), since the call is meant to be refused when the
    // connection first opens this stream.
    if (ending == Ending::StreamFailsBeforeFirstMessage)
        control.failMethod(QStringLiteral("StreamTunnels"),
            grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "not for you"));

    // The timeout is short enough for the row that waits it out, and the other rows have to get
    // their first messages within it.
    ServiceConnection connection(target, service.socketPath(), std::chrono::milliseconds(1500));
    // Keeps every emission instead of the last one, so the wait for a count of 1 also fails if the
    // connection reports its end twice before the check.
    QList<std::optional<RpcError>> finished;
    QObject::connect(&connection, &ServiceConnection::finished,
        [&](const std::optional<RpcError> &error) { finished.append(error); });
    connection.start();

    switch (ending) {
    case Ending::StreamEndsRightAfterFirstMessage:
        // The log stream has given its first message once the tunnel stream
        // is open; it ends before the connection is up.
        QTRY_COMPARE(control.clientCount(Kind::Tunnels), 1);
        // The order matters: if the tunnel stream were released first, the connection could come
        // up before the log stream ends, and the row would test a failure while up instead.
        control.endStream(Kind::Log, grpc::Status::OK);
        control.holdFirstMessages(Kind::Tunnels, false);
        break;
    case Ending::StreamEndsWithoutMessage:
        // Waits until the service has a client on the log stream, so that there is an open stream
        // to end. Its first message is still held back, which makes this an empty stream.
        QTRY_COMPARE(control.clientCount(Kind::Log), 1);
        control.endStream(Kind::Log, grpc::Status::OK);
        break;
    case Ending::StreamFailsWhileUp:
        // Waits for exactly one rise. Ending the stream earlier would test the setup phase, whose
        // outcome is different.
        QTRY_COMPARE(target.connectedChanges, QList<bool> { true });
        control.endStream(Kind::Stats, grpc::Status(grpc::StatusCode::INTERNAL, "broken"));
        break;
    case Ending::ServiceStopsWhileUp:
        QTRY_COMPARE(target.connectedChanges, QList<bool> { true });
        service.core->stop();
        break;
    // Nothing to trigger here: the hold, the refusal or the version answer set before start()
    // brings the ending about by itself.
    case Ending::StreamFailsBeforeFirstMessage:
    case Ending::StreamNeverSendsFirstMessage:
    case Ending::VersionCheckDrops:
        break;
    }

    QTRY_COMPARE(finished.count(), 1);
    const std::optional<RpcError> &error = finished.at(0);
    if (code < 0) {
        QVERIFY(!error);
    } else {
        QVERIFY(error);
        QCOMPARE(error->code(), code);
        // Tests for null, not for empty: a row with an empty but non-null text would still be
        // compared.
        if (!message.isNull())
            QCOMPARE(error->message(), message);
    }
    // Not waited for: the fall has to be recorded by the time the finished signal is seen.
    QCOMPARE(target.connectedChanges, connectedChanges);
    // The client existed from the start and is gone at the end, whatever the
    // way out.
    QVERIFY(target.rpcWasSet);
    // The connection has to call setRpc without a client on every way out, including those that
    // never came up, or commands would go on using a client of a dead connection.
    QVERIFY(!target.rpc);
    // The two exempted endings hold back a first message, so nothing may have arrived by then. The
    // check allows no messages there but does not demand it.
    QVERIFY(target.messages > 0 || ending == Ending::StreamEndsWithoutMessage
        || ending == Ending::StreamNeverSendsFirstMessage);
}

// An id need not be unique in the store. Adding never replaces, an update changes the first match
// in place, and a delete removes all matches together with the counters and the star kept for that
// id.
void ServiceConnectionTest::duplicateTunnelIds()
{
    ModelServiceFixture fixture;
    QVERIFY(fixture.connect());
    LauncherModel &model = *fixture.model;
    ServiceControl &control = fixture.control();

    control.push(tunnelMessage(TunnelUpdate::Add, 7, "first"));
    control.push(tunnelMessage(TunnelUpdate::Add, 7, "second"));
    control.push(tunnelMessage(TunnelUpdate::Add, 8, "other"));
    QTRY_COMPARE(model.tunnelStore().tunnels().size(), 3);
    // Kept to show that the update changes the existing object. Anything that holds a pointer to a
    // tunnel would be left behind if the store put a new object in its place.
    TunnelModel *first = model.tunnelStore().tunnels().at(0);

    control.push(tunnelMessage(TunnelUpdate::Update, 7, "renamed"));
    QTRY_COMPARE(model.tunnelStore().tunnels().at(0)->name(), QStringLiteral("renamed"));
    QCOMPARE(model.tunnelStore().tunnels().at(0), first);
    QCOMPARE(model.tunnelStore().tunnels().at(1)->name(), QStringLiteral("second"));
    QCOMPARE(model.tunnelStore().tunnels().at(2)->name(), QStringLiteral("other"));

    // Gives tunnel 7 counters and a star first, so that the delete has something to clean up.
    // Tunnel 8 gets a star as well, to show that only the star of the deleted id goes.
    control.push(statsMessage(7, counters(1, 2, 3)));
    QTRY_VERIFY(model.tunnelStore().tunnelStats().contains(7));
    model.tunnels().toggleTunnelStar(7);
    model.tunnels().toggleTunnelStar(8);

    control.push(tunnelMessage(TunnelUpdate::Delete, 7));
    // A single delete takes the list from three entries to one, since both tunnels with id 7 go.
    QTRY_COMPARE(model.tunnelStore().tunnels().size(), 1);
    QCOMPARE(model.tunnelStore().tunnels().at(0)->id(), 8);
    QVERIFY(!model.tunnelStore().tunnelStats().contains(7));
    QCOMPARE(model.tunnels().starredTunnelIDs(), QSet<qint32> { 8 });
}

// Counters and tunnels come on separate streams, so counters can arrive first. They are kept by id
// and have to be attached when the tunnel is added later.
void ServiceConnectionTest::statsBeforeAdd()
{
    ModelServiceFixture fixture;
    QVERIFY(fixture.connect());
    LauncherModel &model = *fixture.model;

    fixture.control().push(statsMessage(9, counters(100, 200, 3)));
    QTRY_VERIFY(model.tunnelStore().tunnelStats().contains(9));
    // Counters for an unknown id are stored but do not create a tunnel.
    QVERIFY(model.tunnelStore().tunnels().isEmpty());
    fixture.control().push(tunnelMessage(TunnelUpdate::Add, 9, "late"));
    QTRY_COMPARE(model.tunnelStore().tunnels().size(), 1);
    const StatsEntry &stats = model.tunnelStore().tunnels().at(0)->stats();
    QCOMPARE(stats.total_ul(), 100);
    QCOMPARE(stats.total_dl(), 200);
    QCOMPARE(stats.connections(), 3);
}

// Clear_ empties the list of tunnels only. Stars and counters are kept by id and survive it, even
// for a tunnel that is not added again, unlike a Delete, which removes them.
void ServiceConnectionTest::clearThenAddsKeepsStarsAndCounters()
{
    ModelServiceFixture fixture;
    QVERIFY(fixture.connect());
    LauncherModel &model = *fixture.model;
    ServiceControl &control = fixture.control();

    control.push(tunnelMessage(TunnelUpdate::Add, 1, "one"));
    control.push(tunnelMessage(TunnelUpdate::Add, 2, "two"));
    StatsUpdate stats = statsMessage(1, counters(10, 11, 1));
    (*stats.mutable_tunnels())[2] = counters(20, 21, 2);
    control.push(stats);
    QTRY_COMPARE(model.tunnelStore().tunnels().size(), 2);
    // Needs its own wait: the counters travel on another stream than the tunnels, so two tunnels
    // in the list say nothing about whether the counters have come.
    QTRY_COMPARE(model.tunnelStore().tunnelStats().size(), 2);
    model.tunnels().toggleTunnelStar(1);

    control.push(tunnelMessage(TunnelUpdate::Clear_, 0));
    control.push(tunnelMessage(TunnelUpdate::Add, 2, "two again"));
    control.push(tunnelMessage(TunnelUpdate::Add, 3, "three"));
    // The size alone would already be right before the Clear_ is handled, as tunnels 1 and 2 also
    // make two. Only id 3 in second place shows that the last message has been applied.
    QTRY_VERIFY(model.tunnelStore().tunnels().size() == 2 && model.tunnelStore().tunnels().at(1)->id() == 3);
    QCOMPARE(model.tunnelStore().tunnels().at(0)->name(), QStringLiteral("two again"));
    // No counters were pushed after the Clear_, so 21 can only be the value stored for id 2 before
    // it.
    QCOMPARE(model.tunnelStore().tunnels().at(0)->stats().total_dl(), 21);
    // Tunnel 1 is gone from the list, but its star and its 10 bytes up are still there for the
    // case that it comes back.
    QCOMPARE(model.tunnels().starredTunnelIDs(), QSet<qint32> { 1 });
    QCOMPARE(model.tunnelStore().tunnelStats().value(1).total_ul(), 10);
}

// An update replaces just the parts it carries. The parts left out are compared in serialized form
// before and after, which covers all their set fields at once.
void ServiceConnectionTest::stateUpdateCarriesOnlyPresentFields()
{
    ModelServiceFixture fixture;
    QVERIFY(fixture.connect());
    LauncherModel &model = *fixture.model;
    ServiceControl &control = fixture.control();

    StateUpdate nodes;
    // One object serves for several entries: assigning it into the map copies it, so changing the
    // id and name afterwards does not touch node 1.
    Node node;
    node.set_id(1);
    node.set_name("Alpha");
    (*nodes.mutable_nodes()->mutable_nodes())[1] = node;
    node.set_id(2);
    node.set_name("Beta");
    (*nodes.mutable_nodes()->mutable_nodes())[2] = node;
    control.push(nodes);
    QTRY_VERIFY(model.service().nodes().node(1) && model.service().nodes().node(2));

    const std::string user = model.service().user().SerializeAsString();
    const std::string config = model.service().config().SerializeAsString();
    const std::string notifications = model.service().notifications().SerializeAsString();
    // Without this the comparisons below could pass on default messages that were never filled,
    // and would prove nothing about data being kept.
    QVERIFY(model.service().user().status() != User::Unknown); // the snapshot came

    StateUpdate onlyUpdate;
    onlyUpdate.mutable_update()->set_status(SoftwareUpdate::Ready);
    onlyUpdate.mutable_update()->set_update_url("https://provider.example/new");
    control.push(onlyUpdate);
    // Once the new status shows, the whole message has been applied, so the other parts can be
    // checked without waiting.
    QTRY_COMPARE(model.service().update().status(), SoftwareUpdate::Ready);
    QCOMPARE(model.service().updateUrl(), QStringLiteral("https://provider.example/new"));
    QVERIFY(model.service().user().SerializeAsString() == user);
    QVERIFY(model.service().config().SerializeAsString() == config);
    QVERIFY(model.service().notifications().SerializeAsString() == notifications);
    QCOMPARE(model.service().nodes().node(1)->name(), QStringLiteral("Alpha"));

    // A node left out of a later list stays until the connection ends.
    StateUpdate onlyBeta;
    // The object still carries id 2 from above, so this changes the name of the existing node
    // rather than describing a new one.
    node.set_name("Beta 2");
    (*onlyBeta.mutable_nodes()->mutable_nodes())[2] = node;
    control.push(onlyBeta);
    QTRY_COMPARE(model.service().nodes().node(2)->name(), QStringLiteral("Beta 2"));
    QVERIFY(model.service().nodes().node(1));
    QCOMPARE(model.service().update().status(), SoftwareUpdate::Ready);
}

void ServiceConnectionTest::logStreamEndingResetsTheModel()
{
    ModelServiceFixture fixture;
    QVERIFY(fixture.startService());
    ServiceControl &control = fixture.control();
    // Set before the model starts, so that its first connection is sure to stop at the tunnel
    // stream.
    control.holdFirstMessages(Kind::Tunnels, true);
    LauncherModel &model = fixture.startModel();
    QSignalSpy connectedChanges(&model.service(), &ServiceMirror::connectedChanged);

    // The log stream is open and has delivered; end it before the
    // connection is up.
    QTRY_COMPARE(control.clientCount(Kind::Tunnels), 1);
    QTRY_VERIFY(!model.logs().records().empty());
    // A line of its own, waited for before the stream ends, shows that messages arriving before
    // the connection is up do reach the model and leave something to reset.
    control.push(logMessage(Log::Service, Log::Info, "Service", "last line"));
    QTRY_VERIFY(hasLog(model, QStringLiteral("last line")));
    control.endStream(Kind::Log, grpc::Status::OK);
    // The next connection waits at its first stream, so the reset shows.
    control.holdFirstMessages(Kind::State, true);
    // Lets the current connection come up and then fall because of the ended log stream. The hold
    // on the state stream has to be in place by now, or a quick reconnect could fill the model
    // again before the checks.
    control.holdFirstMessages(Kind::Tunnels, false);

    // One change up and one down: the connection is reported as up although one of its streams had
    // ended before.
    QTRY_COMPARE(connectedChanges.count(), 2);
    QVERIFY(!model.service().connected());
    QTRY_VERIFY(model.logs().records().empty());
    QVERIFY(model.logs().logFilters().isEmpty());
    QVERIFY(model.tunnelStore().tunnels().isEmpty());
    // Unknown is the status before any snapshot has come, so the user of the ended connection has
    // been dropped as well.
    QCOMPARE(model.service().user().status(), User::Unknown);

    control.holdFirstMessages(Kind::State, false);
    QVERIFY(fixture.waitConnected());
    QVERIFY(!model.logs().records().empty()); // the service's backlog again
}

void ServiceConnectionTest::nodesOfAnEndedConnectionStayGone()
{
    // A node list takes effect a step after its message; a connection that
    // ends in between must not leave its nodes behind in the emptied model.
    ModelServiceFixture fixture;
    QVERIFY(fixture.connect());
    LauncherModel &model = *fixture.model;
    ServiceControl &control = fixture.control();
    // The outcome depends on timing, so one pass could succeed by luck. The nodes get the ids 1 to
    // 5, one per round, and the round is printed on failure.
    for (int round = 0; round < 5; ++round) {
        StateUpdate nodes;
        Node node;
        node.set_id(round + 1);
        node.set_name("left behind");
        (*nodes.mutable_nodes()->mutable_nodes())[round + 1] = node;
        // The next connection waits at its first stream, so what the model
        // holds in between shows.
        control.holdFirstMessages(Kind::State, true);
        // The end follows the push with no wait in between. Waiting for the node to show up first
        // would remove the very overlap this test is about.
        control.push(nodes);
        control.endStream(Kind::State, grpc::Status::OK);
        QVERIFY(fixture.waitConnected(false));
        // Leaves time for a node list that takes effect late. Checked at once, the model could be
        // empty merely because the list had not landed yet.
        QTest::qWait(100);
        QVERIFY2(model.service().nodes().nodes().isEmpty(), qPrintable(QString::number(round)));
        control.holdFirstMessages(Kind::State, false);
        // The next round ends a live connection again, so it must not begin before this one is up.
        QVERIFY(fixture.waitConnected());
    }
}

// The same model lives through the outage: it is emptied when the service goes, keeps trying, and
// is filled again from the new service without being restarted.
void ServiceConnectionTest::serviceStoppingWhileUpThenBack()
{
    ModelServiceFixture fixture;
    QVERIFY(fixture.connect());
    LauncherModel &model = *fixture.model;
    // Logging in makes the service send tunnels and nodes. The test needs them in the model first,
    // or finding it empty later would show nothing.
    QVERIFY(fixture.service.login(*model.commands().rpc()));
    QTRY_VERIFY(!model.tunnelStore().tunnels().isEmpty());
    QTRY_VERIFY(!model.service().nodes().nodes().isEmpty());
    QCOMPARE(model.service().user().status(), User::LoggedIn);
    QVERIFY(!model.logs().records().empty());
    // Remembered before the stop, because the list is empty in between and has to return to the
    // same size.
    const qsizetype tunnelCount = model.tunnelStore().tunnels().size();

    fixture.service.core->stop();
    QVERIFY(fixture.waitConnected(false));
    // The connected flag can fall before the rest is cleaned up, so the client and the tunnels are
    // waited for. The checks after them do not wait and rely on the model being emptied in one go.
    QTRY_VERIFY(!model.commands().rpc());
    QTRY_VERIFY(model.tunnelStore().tunnels().isEmpty());
    QVERIFY(model.logs().records().empty());
    QVERIFY(model.service().nodes().nodes().isEmpty());
    QVERIFY(model.tunnelStore().tunnelStats().isEmpty());
    QCOMPARE(model.service().user().status(), User::Unknown);
    QVERIFY(model.service().connectionError()); // stays set once a connection was up

    // Attempts keep failing while nobody listens.
    QTest::qWait(500);
    QVERIFY(!model.service().connected());

    QVERIFY(fixture.startService());
    QVERIFY(fixture.waitConnected());
    QVERIFY(model.commands().rpc());
    QCOMPARE(model.service().user().status(), User::LoggedIn); // the service kept the account
    // The snapshot with the account is there once the connection is up, but the tunnels may still
    // be on their way, hence the wait.
    QTRY_COMPARE(model.tunnelStore().tunnels().size(), tunnelCount);
}

void ServiceConnectionTest::versionCheckDropsTheConnectionBeforeUp()
{
    ModelServiceFixture fixture;
    // A service with other versions and no process to wait for.
    fixture.platform.processes.running.clear();
    // These options come from the harness, not from fixture.options() as in the update tests, and
    // give the service the versions that do not match.
    QVERIFY(fixture.startService(fixture.service.options()));
    LauncherModel &model = fixture.startModel();
    QSignalSpy connectedChanges(&model.service(), &ServiceMirror::connectedChanged);
    int shutdownRequests = 0;
    bool connectedBeforeShutdown = false;
    QObject::connect(fixture.service.core.get(), &ServiceCore::exitRequested, &model, [&] {
        ++shutdownRequests;
        // Taken at the moment of the request: any change recorded by then would mean that the
        // model had shown a connection the version check was about to drop.
        connectedBeforeShutdown = !connectedChanges.isEmpty();
    });

    QVERIFY(fixture.waitConnected());
    QCOMPARE(shutdownRequests, 1);
    QVERIFY(!connectedBeforeShutdown);
    // One change in all means the dropped attempt left no trace. The later connection comes up
    // without asking the service to exit a second time.
    QCOMPARE(connectedChanges.count(), 1);
    QCOMPARE(model.service().bundledComponentCheckState(), BundledComponentCheckState::Completed);
    QTRY_COMPARE(fixture.platform.alerts.shown.size(), 1);
    QCOMPARE(fixture.platform.alerts.shown.at(0).title, QStringLiteral("启动器组件异常"));
}

// The expected alerts follow one pattern. Code 2 shows the service's own text as the title with no
// detail, or a general title if the text is empty. Other codes get a title of their own and a
// detail made of the text and the code name, such as "not allowed (PERMISSION_DENIED)".
void ServiceConnectionTest::runnerAlerts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("alert");
    QTest::addColumn<QString>("detail");

    QTest::newRow("service failure, its own words")
        << 2 << QStringLiteral("隧道不存在") << QStringLiteral("隧道不存在") << QString();
    QTest::newRow("service failure without words")
        << 2 << QString() << QStringLiteral("守护进程报告了未知错误") << QStringLiteral("(UNKNOWN)");
    QTest::newRow("another code") << 7 << QStringLiteral("not allowed")
                                  << QStringLiteral("没有执行此操作的权限")
                                  << QStringLiteral("not allowed (PERMISSION_DENIED)");
    QTest::newRow("transport failure")
        << 14 << QStringLiteral("Socket closed") << QStringLiteral("未连接到守护进程, 请稍后重试")
        << QStringLiteral("Socket closed (UNAVAILABLE)");
}

void ServiceConnectionTest::runnerAlerts()
{
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(QString, alert);
    QFETCH(QString, detail);

    ModelServiceFixture fixture;
    QVERIFY(fixture.connect());
    LauncherModel &model = *fixture.model;
    // The service itself answers with the status, also in the transport row. The socket stays up,
    // so the connection is not disturbed and the same command can succeed later.
    fixture.control().failMethod(
        QStringLiteral("ClearLog"), grpc::Status(grpc::StatusCode(code), message.toStdString()));

    QStringList steps;
    // The second argument runs after success and failure alike, the third runs last and learns the
    // result. The recorded steps pin down this order.
    model.commands().runCommand([&] { return model.commands().sendClearLog(); },
        [&] { steps << QStringLiteral("then"); },
        [&](bool ok) { steps << (ok ? QStringLiteral("ok") : QStringLiteral("failed")); });
    QTRY_COMPARE(steps, QStringList({ QStringLiteral("then"), QStringLiteral("failed") }));
    // Not waited for: the alert has to be shown by the time the last callback has run.
    QCOMPARE(fixture.platform.alerts.shown.size(), 1);
    QCOMPARE(fixture.platform.alerts.shown.at(0).title, alert);
    QCOMPARE(fixture.platform.alerts.shown.at(0).message, detail);

    // The same command going through: no alert.
    fixture.control().clearFailure(QStringLiteral("ClearLog"));
    steps.clear();
    model.commands().runCommand([&] { return model.commands().sendClearLog(); },
        [&] { steps << QStringLiteral("then"); },
        [&](bool ok) { steps << (ok ? QStringLiteral("ok") : QStringLiteral("failed")); });
    QTRY_COMPARE(steps, QStringList({ QStringLiteral("then"), QStringLiteral("ok") }));
    // Still the one alert from the failed call, as the list is not cleared between the two runs.
    QCOMPARE(fixture.platform.alerts.shown.size(), 1);
}

void ServiceConnectionTest::settingsFlippedInARow_data()
{
    QTest::addColumn<QString>("refusal"); // null: the service takes every configuration
    QTest::newRow("the service takes them") << QString();
    QTest::newRow("the service refuses them") << QStringLiteral("配置被拒绝");
}

void ServiceConnectionTest::settingsFlippedInARow()
{
    // Three switches flipped at once: the first change goes out, the other two
    // wait for its call and leave together in a second one. The service ends
    // with exactly the last local state, and a refusal shows once per call.
    QFETCH(QString, refusal);
    ModelServiceFixture fixture;
    QVERIFY(fixture.connect());
    LauncherModel &model = *fixture.model;
    // A second client of its own sees what the service sends out, independent of the model, whose
    // configuration already holds the local changes.
    const auto observer = fixture.service.client();
    StreamRecorder<StateUpdate> state(observer);
    // The snapshot has to come first: it becomes message 0, which the count of applied
    // configurations leaves out.
    QVERIFY(state.waitForCount(1));
    if (!refusal.isNull()) {
        fixture.control().failMethod(
            QStringLiteral("UpdateConfig"), grpc::Status(grpc::StatusCode::UNKNOWN, refusal.toStdString()));
    }

    // The expected result is built on a copy taken before the switches are flipped. Turning the
    // automatic check off is expected to appear as an update interval of -1.
    ServiceConfig last = model.service().config();
    last.set_bypass_proxy(true);
    last.set_frpc_force_tls(true);
    last.set_update_interval(-1);
    // The three calls follow each other without returning to the event loop, so no answer to the
    // first can be handled in between.
    model.settings().setBypassProxy(true);
    model.settings().setFrpcForceTls(true);
    model.settings().setAutoUpdateCheck(false);

    if (refusal.isNull()) {
        const auto applied = [&] {
            std::vector<std::string> configs;
            // Starts at 1 to skip the snapshot, and passes over updates without a configuration,
            // which can come for other reasons.
            for (std::size_t i = 1; i < state.messages.size(); ++i) {
                if (state.messages[i].has_config())
                    configs.push_back(state.messages[i].config().SerializeAsString());
            }
            return configs;
        };
        QVERIFY(QTest::qWaitFor([&] { return applied().size() >= 2; }));
        const std::vector<std::string> configs = applied();
        // The wait above accepts two or more, so this catches a third call that has already gone
        // through, as would happen with one call per switch.
        QCOMPARE(configs.size(), 2u);
        // Both configurations are compared with the final state, the first included, so neither
        // may hold just some of the changes.
        for (const std::string &config : configs)
            QVERIFY(config == last.SerializeAsString());
        QTRY_VERIFY(model.service().config().SerializeAsString() == last.SerializeAsString());
        QVERIFY(fixture.platform.alerts.shown.isEmpty());
    } else {
        // Two calls for three switches give two alerts. The refusal uses the UNKNOWN code, so the
        // service's own text is the title, as in runnerAlerts.
        QTRY_COMPARE(fixture.platform.alerts.shown.size(), 2);
        for (const FakeAlerts::Shown &alert : fixture.platform.alerts.shown)
            QCOMPARE(alert.title, refusal);
        // The local change stays until the service sends its configuration again.
        QVERIFY(model.service().config().SerializeAsString() == last.SerializeAsString());
    }
}

void ServiceConnectionTest::checkUpdateOutcomes_data()
{
    QTest::addColumn<ServiceOptions::DemoUpdate>("demoUpdate");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("title"); // null: no alert
    QTest::addColumn<QString>("message");

    QTest::newRow("no update") << ServiceOptions::DemoUpdate::None << int(SoftwareUpdate::NoUpdate)
                               << QStringLiteral("提示") << QStringLiteral("当前没有可用更新");
    QTest::newRow("failed") << ServiceOptions::DemoUpdate::Fail << int(SoftwareUpdate::Failed)
                            << QStringLiteral("检查更新失败")
                            << QStringLiteral("更新检查失败, 请查看日志输出");
    QTest::newRow("ready") << ServiceOptions::DemoUpdate::Offer << int(SoftwareUpdate::Ready) << QString()
                           << QString();
}

void ServiceConnectionTest::checkUpdateOutcomes()
{
    QFETCH(ServiceOptions::DemoUpdate, demoUpdate);
    QFETCH(int, status);
    QFETCH(QString, title);
    QFETCH(QString, message);

    ModelServiceFixture fixture;
    ServiceOptions options = fixture.options();
    // Has to be set before the service starts, as the options are handed over at that point.
    options.demoUpdate = demoUpdate;
    QVERIFY(fixture.startService(options));
    LauncherModel &model = fixture.startModel();
    QVERIFY(fixture.waitConnected());
    // A reference, so the checks below see alerts that are added later.
    const QList<FakeAlerts::Shown> &alerts = fixture.platform.alerts.shown;

    int finished = 0;
    auto check = [&] {
        model.commands().runCommand([&] { return model.commands().sendCheckUpdate(); }, [&] { ++finished; });
    };
    if (status == SoftwareUpdate::Ready) {
        // The first check starts the download; once it is done, a second
        // check finds the update ready.
        check();
        QTRY_COMPARE(finished, 1);
        // The call finishes before the download does, so the status needs a wait of its own. A
        // second check sent too early would not find the update ready.
        QTRY_COMPARE(model.service().update().status(), SoftwareUpdate::Ready);
    }
    check();
    QTRY_COMPARE(finished, status == SoftwareUpdate::Ready ? 2 : 1);
    QCOMPARE(int(model.service().update().status()), status);
    if (title.isNull()) {
        // An alert that must not come cannot be waited for, so a late one gets 100 ms to show
        // itself.
        QTest::qWait(100);
        QVERIFY(alerts.isEmpty());
    } else {
        QTRY_COMPARE(alerts.size(), 1);
        QCOMPARE(alerts.at(0).title, title);
        QCOMPARE(alerts.at(0).message, message);
    }
}

void ServiceConnectionTest::confirmUpdate()
{
    ModelServiceFixture fixture;
    ServiceOptions options = fixture.options();
    options.demoUpdate = ServiceOptions::DemoUpdate::Offer;
    QVERIFY(fixture.startService(options));
    LauncherModel &model = fixture.startModel();
    QVERIFY(fixture.waitConnected());
    QSignalSpy termination(&model.commands(), &ServiceCommands::terminationRequested);
    QSignalSpy serviceExit(fixture.service.core.get(), &ServiceCore::exitRequested);

    // Nothing to install yet: the service says so and the launcher stays.
    model.commands().confirmUpdate();
    QTRY_COMPARE(fixture.platform.alerts.shown.size(), 1);
    QCOMPARE(fixture.platform.alerts.shown.at(0).title, QStringLiteral("当前没有可安装的更新"));
    // The alert marks the answer to the refused request, so by now a wrong request to quit would
    // have been counted.
    QCOMPARE(termination.count(), 0);

    model.commands().runCommand([&] { return model.commands().sendCheckUpdate(); });
    QTRY_COMPARE(model.service().update().status(), SoftwareUpdate::Ready);
    model.commands().confirmUpdate();
    QTRY_COMPARE(termination.count(), 1);
    QTRY_COMPARE(serviceExit.count(), 1);
    // Still the one alert from the first attempt: neither the check that starts the download nor
    // the accepted update shows one.
    QCOMPARE(fixture.platform.alerts.shown.size(), 1);
}

// Mode 0 posts all levels tried here, mode 1 none, and mode 2 just Warn, Error and Fatal. A mode
// or level without a meaning posts nothing, so the filter names what it lets through.
void ServiceConnectionTest::notificationFilter_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<Log::Level>("level");
    QTest::addColumn<bool>("posted");

    QTest::newRow("all, debug") << 0 << Log::Debug << true;
    QTest::newRow("all, info") << 0 << Log::Info << true;
    QTest::newRow("all, error") << 0 << Log::Error << true;
    QTest::newRow("none, fatal") << 1 << Log::Fatal << false;
    QTest::newRow("none, info") << 1 << Log::Info << false;
    QTest::newRow("problems, debug") << 2 << Log::Debug << false;
    QTest::newRow("problems, info") << 2 << Log::Info << false;
    QTest::newRow("problems, warn") << 2 << Log::Warn << true;
    QTest::newRow("problems, error") << 2 << Log::Error << true;
    QTest::newRow("problems, fatal") << 2 << Log::Fatal << true;
    QTest::newRow("unknown mode, fatal") << 3 << Log::Fatal << false;
    QTest::newRow("problems, a level without a name") << 2 << static_cast<Log::Level>(9) << false;
}

void ServiceConnectionTest::notificationFilter()
{
    QFETCH(int, mode);
    QFETCH(Log::Level, level);
    QFETCH(bool, posted);

    ModelServiceFixture fixture;
    QVERIFY(fixture.connect());
    LauncherModel &model = *fixture.model;
    model.preferences().setNotificationMode(mode);
    const QList<FakeNotifications::Posted> &notifications = fixture.platform.notifications.posted;

    fixture.control().push(logMessage(Log::Alert, level, "web-ssh", "隧道启动成功"));
    // A line after it on the same stream: once it shows, the alert was handled.
    fixture.control().push(logMessage(Log::Service, Log::Info, "Service", "after the alert"));
    QTRY_VERIFY(hasLog(model, QStringLiteral("after the alert")));

    // Can be checked at once in both directions, because the line after the alert has already been
    // handled. The row without a notification needs no delay this way.
    QCOMPARE(notifications.size(), posted ? 1 : 0);
    if (posted) {
        QCOMPARE(notifications.at(0).identifier, QStringLiteral("StatusNotification"));
        QCOMPARE(notifications.at(0).title, QStringLiteral("web-ssh"));
        QCOMPARE(notifications.at(0).subtitle, QStringLiteral("隧道启动成功"));
    }
    // Never a log record, whatever the mode.
    QVERIFY(!hasLog(model, QStringLiteral("隧道启动成功")));
    // Waits for the filter of the ordinary line first. Otherwise the missing "web-ssh" could just
    // mean that the filters had not been updated yet.
    QTRY_VERIFY(model.logs().logFilters().contains(QStringLiteral("Service")));
    QVERIFY(!model.logs().logFilters().contains(QStringLiteral("web-ssh")));
}

// Shows the polite way down: the daemon asks the service over the live connection, sees the listed
// process disappear and reports completion, without killing a process or starting one.
void ServiceConnectionTest::fullShutdownAsksTheConnectedService()
{
    ModelServiceFixture fixture;
    QVERIFY(fixture.connect());
    DaemonHost &daemon = fixture.model->daemon();
    // The listed service goes away once the real one was asked to stop.
    QObject::connect(fixture.service.core.get(), &ServiceCore::exitRequested, fixture.model.get(),
        [&] { fixture.platform.processes.remove(ModelServiceFixture::listedServicePid); });

    bool done = false;
    // Announced before shutdown() is called, so that the end of the connection is met in the
    // shutting-down state.
    daemon.setShuttingDown();
    daemon.shutdown([&] { done = true; });
    QTRY_VERIFY(done);
    QVERIFY(daemon.shutdownComplete());
    // The process is removed from the list only when the service is asked to exit. Completion with
    // nothing forced therefore means that the request went through the connection.
    QVERIFY(fixture.platform.processes.forced.isEmpty());
    QCOMPARE(fixture.platform.workspace.starts, 0);
}

// Provides main() with an application object, whose event loop the waiting checks run. The class
// with Q_OBJECT is declared in this .cpp file, so the moc file has to be included after it.
QTEST_MAIN(ServiceConnectionTest)
#include "tst_serviceconnection.moc"
