// Drives the service core over a real socket with the launcher's own client.

#include "AppGroupContainer.h"
#include "InstanceLock.h"
#include "ServiceHarness.h"
#include "TunnelRequest.h"

#include <QFile>
#include <QPromise>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <set>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Each test sets up its own ServiceHarness, starts a service core inside the test process and, in
// nearly all cases, talks to it through a client on the service's socket. The reply of a call is
// awaited as either a message or an RpcError, while StreamRecorder objects collect what a stream
// delivers into a growing list. Recorders are opened, and usually waited for once, before the call
// under test, so that its effects are seen as changes and not as part of the first snapshot. After
// that a test looks through the collected messages or waits for a further one. The helpers at the
// top build a valid tunnel, search recorded updates, and prepare or inspect files on disk.
bool hasTunnelState(const std::vector<TunnelUpdate> &updates, int id, Tunnel::State state)
{
    // Only Update messages count. A tunnel that already has the state when it is announced by an
    // Add in a snapshot does not match, so a true result means the change itself was seen.
    return std::any_of(updates.begin(), updates.end(), [&](const TunnelUpdate &u) {
        return u.action() == TunnelUpdate::Update && u.tunnel().id() == id && u.tunnel().state() == state;
    });
}

// The tcp row of addAcceptsEveryOfferedType sends exactly these values and is accepted. The
// rejection rows change one field of this tunnel, so their error can only come from that field.
// The id and enabled are left at their defaults, which means a tunnel added from this is not asked
// to start.
Tunnel validTunnel()
{
    Tunnel tunnel;
    tunnel.set_node(1);
    tunnel.set_name("ssh");
    tunnel.set_type("tcp");
    tunnel.set_local_ip("127.0.0.1");
    tunnel.set_local_port(22);
    tunnel.set_remote("20022");
    return tunnel;
}

QString errorMessage(const RpcError &error)
{
    return error.message();
}

// A socket file nobody listens on, as a killed service leaves it.
bool leaveStaleSocket(const QString &socketPath)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Zeroed first, because the path is copied below without a terminator of its own.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socketPath);
    std::memcpy(address.sun_path, path.constData(), path.size());
    // Binding creates the socket file, and closing the descriptor does not remove it. Since listen
    // is not called, a later connect to the path is refused, which is how a dead service's file
    // looks from outside.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound && QFile::exists(socketPath);
}

// Permission bits as the file system has them.
unsigned modeOf(const QString &path)
{
    struct stat info { };
    // A path that cannot be examined gives 0, which differs from each mode the tests expect, so a
    // missing file fails the comparison.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    // The mask drops the file type bits, so a socket, a directory and a plain file can be compared
    // in the same way.
    return info.st_mode & 0777;
}

} // namespace

// Qt Test runs the private slots as test functions in the order declared here. A slot ending in
// _data is not a test itself: it fills the table for the slot of the same name, which then runs
// once per row.
class ServiceCoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyStreamSendsItsSnapshotFirst();
    void login_data();
    void login();
    void loggedInTunnelsRunAndReport();
    void failingTunnelWarns();
    void connectionLinesAtTheGivenRate();
    void logoutStopsTunnels();
    void updateTunnelLifecycle();
    void updateTunnelRejectsBadInput_data();
    void updateTunnelRejectsBadInput();
    void addAcceptsEveryOfferedType_data();
    void addAcceptsEveryOfferedType();
    void callsNeedAnAccount_data();
    void callsNeedAnAccount();
    void reloadResendsNodesAndTunnels();
    void authTunnel_data();
    void authTunnel();
    void configPasswordIsOnlyReportedAsSet();
    void configUpdatesApplyInOrder();
    void configRejectsBadValues_data();
    void configRejectsBadValues();
    void checkUpdate_data();
    void checkUpdate();
    void offeredUpdateDownloadsThenApplies();
    void clearLogEmptiesTheBacklog();
    void openCwd_data();
    void openCwd();
    void shutdownAnswersThenAsksToExit();
    void twoClientsSeeTheSameChanges();
    void stateSurvivesARestart();
    void corruptStateIsMovedAside();
    void staleSocketIsReplaced();
    void secondInstanceIsRefused();
    void lockedContainerIsLeftAlone();
    void controlFailsMethodsAndStreams();
    void controlHoldsBackFirstMessages();
    void controlPushesAnyMessage();
    void clientFarBehindIsDropped();
    void crashDropsEveryClient();
};

// Checks the first messages twice, for a signed-out service and then for a signed-in one, because
// the tunnel and counter snapshots depend on the account.
void ServiceCoreTest::everyStreamSendsItsSnapshotFirst()
{
    ServiceHarness harness;
    QVERIFY(harness.start());
    const auto client = harness.client();

    StreamRecorder<StateUpdate> state(client);
    StreamRecorder<Log> log(client);
    StreamRecorder<TunnelUpdate> tunnels(client);
    StreamRecorder<StatsUpdate> stats(client);
    QVERIFY(state.waitForCount(1));
    QVERIFY(log.waitForCount(1));
    QVERIFY(tunnels.waitForCount(1));
    QVERIFY(stats.waitForCount(1));

    const StateUpdate &snapshot = state.messages.front();
    // The first state message has to carry all parts at once. Later ones may hold only what
    // changed, which is why other tests ask has_user or has_config before they read a part.
    QVERIFY(snapshot.has_user() && snapshot.has_nodes() && snapshot.has_config() && snapshot.has_update()
        && snapshot.has_notifications());
    QCOMPARE(snapshot.user().status(), User::NoLogin);
    QCOMPARE(snapshot.update().service_version(), "9.8.7");
    QCOMPARE(snapshot.update().frpc_version(), "0.1.2");
    QCOMPARE(snapshot.config().update_interval(), 86400);
    QCOMPARE(log.messages.front().category(), Log::Service);
    QCOMPARE(tunnels.messages.front().action(), TunnelUpdate::Clear_);
    // The end of a recorder has two levels: unset while the stream is open, set but empty after a
    // normal end, and set with an RpcError inside after a failure. Here the snapshot must not have
    // ended the stream.
    QVERIFY(!state.end && !log.end && !tunnels.end && !stats.end);

    // Signed in: the tunnel snapshot is Clear then one Add per tunnel, and
    // the counters cover every tunnel.
    QVERIFY(harness.login(client));
    // New recorders are needed because a snapshot is sent when a stream is opened. The ones above
    // would show the login as a series of changes instead.
    StreamRecorder<TunnelUpdate> tunnels2(client);
    StreamRecorder<StatsUpdate> stats2(client);
    // One Clear plus the three tunnels of the demo account makes four messages.
    QVERIFY(tunnels2.waitForCount(4));
    QVERIFY(stats2.waitForCount(1));
    QCOMPARE(tunnels2.messages[0].action(), TunnelUpdate::Clear_);
    for (int i = 1; i < 4; ++i)
        QCOMPARE(tunnels2.messages[i].action(), TunnelUpdate::Add);
    // Unlike the tunnels, the counters arrive together: a single message has an entry for all
    // three.
    QCOMPARE(stats2.messages.front().tunnels().size(), 3u);
}

// The message column is compared only when the login is refused, so accepted rows leave it empty.
void ServiceCoreTest::login_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("message");
    QTest::newRow("demo key") << QString::fromLatin1(ServiceHarness::accessKey) << true << QString();
    // Blanks before the key and a line break after it, as pasted text may have them, must not make
    // the key invalid.
    QTest::newRow("demo key with blanks")
        << QStringLiteral("  %1\n").arg(ServiceHarness::accessKey) << true << QString();
    QTest::newRow("wrong key") << QStringLiteral("not-a-key") << false
                               << QStringLiteral("登录失败: 访问密钥无效");
    QTest::newRow("empty") << QString() << false << QStringLiteral("请输入访问密钥");
}

// Follows one login through both the reply and the state stream, and checks that the two tell the
// same story.
void ServiceCoreTest::login()
{
    QFETCH(QString, token);
    QFETCH(bool, accepted);
    QFETCH(QString, message);
    ServiceHarness harness;
    QVERIFY(harness.start());
    const auto client = harness.client();
    // Opened and waited for before the call, so that the signed-out status is the first entry of
    // the sequence checked below.
    StreamRecorder<StateUpdate> state(client);
    QVERIFY(state.waitForCount(1));

    LoginRequest loginRequest;
    loginRequest.set_token(token.toStdString());
    const auto result = await(client.login(loginRequest));
    QCOMPARE(succeeded(result), accepted);
    if (!accepted) {
        // 2 is the number of gRPC's UNKNOWN status. The tests for refused input expect it together
        // with a text meant for the user.
        QCOMPARE(std::get<RpcError>(result).code(), 2);
        QCOMPARE(errorMessage(std::get<RpcError>(result)), message);
    }

    // There is no further wait here, so the test also relies on the status changes having reached
    // the client by the time the reply has.
    std::vector<User::Status> statuses;
    for (const StateUpdate &update : state.messages) {
        if (update.has_user())
            statuses.push_back(update.user().status());
    }
    // An empty key is refused without passing through Pending, so the status from the snapshot
    // stays the only one.
    if (token.isEmpty()) {
        QCOMPARE(statuses, std::vector<User::Status> { User::NoLogin });
        return;
    }
    const User::Status final = accepted ? User::LoggedIn : User::NoLogin;
    // A wrong key gives NoLogin, Pending, NoLogin; a good one ends in LoggedIn. The extra
    // parentheses keep the commas in the braces from being read as further macro arguments.
    QCOMPARE(statuses, (std::vector<User::Status> { User::NoLogin, User::Pending, final }));
    if (accepted) {
        // The last message must hold the user and the nodes together, so a launcher never shows a
        // signed-in account without its nodes.
        const StateUpdate &last = state.messages.back();
        QCOMPARE(last.user().name(), "demo");
        QVERIFY(last.user().has_group());
        QVERIFY(!last.user().speed().empty());
        QVERIFY(QString::fromStdString(last.user().avatar()).startsWith("https://provider.example/"));
        QCOMPARE(last.nodes().nodes().size(), 3u);
    }
    // The key never shows up in diagnostics.
    for (const QString &line : harness.diagnostics)
        QVERIFY2(!line.contains(ServiceHarness::accessKey), qPrintable(line));
}

// The streams are opened while signed out, so that starting the tunnels shows up as updates after
// the login.
void ServiceCoreTest::loggedInTunnelsRunAndReport()
{
    ServiceHarness harness;
    QVERIFY(harness.start());
    const auto client = harness.client();
    StreamRecorder<Log> log(client);
    StreamRecorder<TunnelUpdate> tunnels(client);
    StreamRecorder<StatsUpdate> stats(client);
    QVERIFY(stats.waitForCount(1));
    QVERIFY(harness.login(client));

    // Tunnel 1 is enabled in the demo account, tunnel 2 is not.
    QVERIFY(tunnels.waitForMessage(
        [](const TunnelUpdate &u) { return u.tunnel().id() == 1 && u.tunnel().state() == Tunnel::RUNNING; }));
    // The recorder keeps all messages, so the STARTED step that comes before RUNNING can still be
    // checked after the wait.
    QVERIFY(hasTunnelState(tunnels.messages, 1, Tunnel::STARTED));
    QVERIFY(!hasTunnelState(tunnels.messages, 2, Tunnel::STARTED));

    // The pattern asks for a date and time, one level letter, a source file with its line number,
    // and some text. A line holding "[I] [proxy.go:204]" after the time fits, while one without
    // the line number does not.
    const QRegularExpression frpcLine(
        QStringLiteral(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} \[[DIWET]\] \[[a-zA-Z0-9\-_\.]+:\d+\] .+$)"));
    // The alert is the signal that enough has been logged: the three or more frpc lines counted
    // below must have arrived before it or along with it.
    QVERIFY(log.waitForMessage([](const Log &l) { return l.category() == Log::Alert; }));
    int frpcLines = 0;
    for (const Log &line : log.messages) {
        if (line.category() == Log::Frpc) {
            ++frpcLines;
            QVERIFY2(frpcLine.match(QString::fromStdString(line.data())).hasMatch(), line.data().c_str());
        }
        // A tunnel that starts well is announced at Info level. The failing one in
        // failingTunnelWarns is announced as Warn.
        if (line.category() == Log::Alert)
            QCOMPARE(line.level(), Log::Info);
    }
    QVERIFY(frpcLines >= 3);

    // Every second the counters go out, for each tunnel of the account; with
    // no visitors they stay at zero (tunnelforwarding shows them move).
    const std::size_t seen = stats.messages.size();
    // Waiting for one more than already seen proves that the counters are sent again without any
    // call from the client.
    QVERIFY(stats.waitForCount(seen + 1));
    QCOMPARE(stats.messages.back().tunnels().size(), 3);
    QCOMPARE(stats.messages.back().tunnels().at(1).total_dl(), 0);
}

// The counterpart of loggedInTunnelsRunAndReport: the same login, but the tunnel that starts with
// it is made to fail.
void ServiceCoreTest::failingTunnelWarns()
{
    ServiceHarness harness;
    ServiceOptions options = harness.options();
    // The option takes a tunnel id. It has to name an enabled tunnel, as 1 is in the demo account,
    // because a tunnel that is not started has no chance to fail.
    options.failingTunnel = 1;
    QVERIFY(harness.start(options));
    const auto client = harness.client();
    StreamRecorder<Log> log(client);
    StreamRecorder<TunnelUpdate> tunnels(client);
    // The snapshot shows that the stream is connected, so the crash that follows the login cannot
    // be missed.
    QVERIFY(tunnels.waitForCount(1));
    QVERIFY(harness.login(client));
    QVERIFY(log.waitForMessage(
        [](const Log &l) { return l.category() == Log::Alert && l.level() == Log::Warn; }));
    QVERIFY(tunnels.waitForMessage(
        [](const TunnelUpdate &u) { return u.tunnel().id() == 1 && u.tunnel().state() == Tunnel::CRASHED; }));
    // No wait is needed for this line, since the test expects frpc's own warning to be in the log
    // by the time the alert and the crash have been seen.
    QVERIFY(std::any_of(log.messages.begin(), log.messages.end(), [](const Log &l) {
        return l.category() == Log::Frpc && QString::fromStdString(l.data()).contains(" [W] ");
    }));
}

void ServiceCoreTest::connectionLinesAtTheGivenRate()
{
    ServiceHarness harness;
    ServiceOptions options = harness.options();
    options.connectionLogRate = 200;
    QVERIFY(harness.startSignedIn(options));
    const auto client = harness.client();
    StreamRecorder<Log> log(client);

    // Only the running tunnels (1 and 3 of the demo account) write them, in
    // frpc's own format.
    const auto isConnectionLine
        = [](const Log &l) { return QString::fromStdString(l.data()).contains(u"get a user connection"); };
    // The condition ignores the message it is handed and counts the whole list, so it becomes true
    // once 40 connection lines have been collected in total.
    QVERIFY(log.waitForMessage([&](const Log &) {
        return std::count_if(log.messages.begin(), log.messages.end(), isConnectionLine) >= 40;
    }));
    // Only the two names of the running tunnels are allowed in the pattern, so a line written for
    // tunnel 2 would fail the match.
    const QRegularExpression connectionLine(QStringLiteral(
        R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} \[I\] \[proxy\.go:204\] \[(minecraft|blog)\] get a user connection \[127\.0\.0\.1:\d+\]$)"));
    std::set<std::string> sources;
    for (const Log &line : log.messages) {
        if (!isConnectionLine(line))
            continue;
        QCOMPARE(line.category(), Log::Frpc);
        QVERIFY2(connectionLine.match(QString::fromStdString(line.data())).hasMatch(), line.data().c_str());
        sources.insert(line.source());
    }
    // Comparing whole sets asks for both names, not just for the absence of others. One running
    // tunnel that stays silent fails the test.
    QVERIFY(sources == (std::set<std::string> { "minecraft", "blog" }));
}

void ServiceCoreTest::logoutStopsTunnels()
{
    ServiceHarness harness;
    QVERIFY(harness.startSignedIn());
    const auto client = harness.client();
    StreamRecorder<StateUpdate> state(client);
    StreamRecorder<TunnelUpdate> tunnels(client);
    QVERIFY(tunnels.waitForCount(1));
    // The action is not checked, because after startSignedIn a tunnel may already be RUNNING in
    // the snapshot, where it arrives as an Add.
    QVERIFY(
        tunnels.waitForMessage([](const TunnelUpdate &u) { return u.tunnel().state() == Tunnel::RUNNING; }));

    // Emptied so that the checks below see only what the logout causes.
    tunnels.messages.clear();
    QVERIFY(succeeded(await(client.logout(Empty()))));
    // The order matters to a client: the running tunnel is first reported as IDLE, and the Clear
    // that empties the list comes last.
    QVERIFY(hasTunnelState(tunnels.messages, 1, Tunnel::IDLE));
    QCOMPARE(tunnels.messages.back().action(), TunnelUpdate::Clear_);
    QCOMPARE(state.messages.back().user().status(), User::NoLogin);

    // No simulated process outlives the account: nothing changes any more.
    tunnels.messages.clear();
    // This waits with the event loop running, so a late message would be received and recorded,
    // and the check after it would fail.
    QTest::qWait(200);
    QVERIFY(tunnels.messages.empty());
}

// One tunnel goes through add, switch off, edit and delete. Each step works on the id the add
// returned and on the state the step before left, so the steps cannot be reordered.
void ServiceCoreTest::updateTunnelLifecycle()
{
    ServiceHarness harness;
    QVERIFY(harness.startSignedIn());
    const auto client = harness.client();
    StreamRecorder<TunnelUpdate> tunnels(client);
    QVERIFY(tunnels.waitForCount(1));

    // Add: a new id, announced, and started since it is enabled.
    Tunnel tunnel = validTunnel();
    // The id sent with an Add is not used. The demo account holds the ids 1 to 3, so the service
    // must answer with one above 3, and it must not be 999.
    tunnel.set_id(999);
    tunnel.set_enabled(true);
    auto added = await(client.updateTunnel(tunnelRequest(TunnelUpdate::Add, tunnel)));
    QVERIFY(succeeded(added));
    // Kept as a copy because the edit further down starts from the complete tunnel, id included.
    const Tunnel created = std::get<TunnelUpdate>(added).tunnel();
    QCOMPARE(std::get<TunnelUpdate>(added).action(), TunnelUpdate::Add);
    QVERIFY(created.id() != 999 && created.id() > 3);
    QCOMPARE(created.name(), "ssh");
    const int id = created.id();
    QVERIFY(tunnels.waitForMessage(
        [id](const TunnelUpdate &u) { return u.action() == TunnelUpdate::Add && u.tunnel().id() == id; }));
    QVERIFY(tunnels.waitForMessage([id](const TunnelUpdate &u) {
        return u.tunnel().id() == id && u.tunnel().state() == Tunnel::RUNNING;
    }));

    // Update carries only id and enabled; the rest of the tunnel stays.
    Tunnel off;
    // No name is set here, yet the reply must still say "ssh". This tells a merge of the two
    // fields from a replacement of the whole tunnel.
    off.set_id(id);
    off.set_enabled(false);
    auto switched = await(client.updateTunnel(tunnelRequest(TunnelUpdate::Update, off)));
    QVERIFY(succeeded(switched));
    QCOMPARE(std::get<TunnelUpdate>(switched).tunnel().name(), "ssh");
    QVERIFY(!std::get<TunnelUpdate>(switched).tunnel().enabled());
    QVERIFY(tunnels.waitForMessage([id](const TunnelUpdate &u) {
        return u.tunnel().id() == id && u.tunnel().state() == Tunnel::STOPPING;
    }));
    // Waits on the newest message, as IDLE has to follow the STOPPING seen just above. The list
    // cannot be empty here, so reading its last entry is valid.
    QVERIFY(QTest::qWaitFor([&] { return tunnels.messages.back().tunnel().state() == Tunnel::IDLE; }, 5000));

    // Edit replaces the settings and is announced as an Update.
    Tunnel edited = created;
    edited.set_name("ssh-2");
    // The copy comes from the add, where the tunnel was enabled. Without this line the edit would
    // ask for it to be switched on again.
    edited.set_enabled(false);
    auto editReply = await(client.updateTunnel(tunnelRequest(TunnelUpdate::Edit, edited)));
    QVERIFY(succeeded(editReply));
    QCOMPARE(std::get<TunnelUpdate>(editReply).tunnel().name(), "ssh-2");
    QVERIFY(tunnels.waitForMessage([id](const TunnelUpdate &u) {
        return u.action() == TunnelUpdate::Update && u.tunnel().id() == id && u.tunnel().name() == "ssh-2";
    }));

    Tunnel gone;
    // The id alone is enough for a delete.
    gone.set_id(id);
    QVERIFY(succeeded(await(client.updateTunnel(tunnelRequest(TunnelUpdate::Delete, gone)))));
    QVERIFY(tunnels.waitForMessage(
        [id](const TunnelUpdate &u) { return u.action() == TunnelUpdate::Delete && u.tunnel().id() == id; }));
    // Deleting the same id again is an error and not a silent success, so a caller can tell that
    // the tunnel was already gone.
    const auto again = await(client.updateTunnel(tunnelRequest(TunnelUpdate::Delete, gone)));
    QVERIFY(!succeeded(again));
}

// Each row breaks one thing in an otherwise acceptable request, so the expected text shows which
// check refused it.
void ServiceCoreTest::updateTunnelRejectsBadInput_data()
{
    QTest::addColumn<TunnelUpdate>("update");
    QTest::addColumn<QString>("message");

    // Takes a function that spoils a fresh valid tunnel and wraps the result in an Add, which
    // keeps a row down to the field it is about.
    const auto with = [](auto change) {
        Tunnel tunnel = validTunnel();
        change(tunnel);
        return tunnelRequest(TunnelUpdate::Add, tunnel);
    };
    // Built by hand and called on the spot, because tunnelRequest is given a tunnel and this row
    // needs a request that has an action and no tunnel.
    QTest::newRow("no tunnel") << [] {
        TunnelUpdate u;
        u.set_action(TunnelUpdate::Add);
        return u;
    }() << QStringLiteral("缺少隧道信息");
    // A name made of blanks counts as empty.
    QTest::newRow("empty name") << with([](Tunnel &t) { t.set_name("  "); })
                                << QStringLiteral("隧道名称不能为空");
    // 33 characters, one more than the limit of 32 named in the message.
    QTest::newRow("long name") << with([](Tunnel &t) { t.set_name(std::string(33, 'a')); })
                               << QStringLiteral("隧道名称不能超过 32 个字符");
    QTest::newRow("bad type") << with([](Tunnel &t) { t.set_type("ftp"); })
                              << QStringLiteral("不支持的隧道类型: ftp");
    QTest::newRow("bad local address")
        << with([](Tunnel &t) { t.set_local_ip("not an address"); }) << QStringLiteral("本地地址无效");
    // 0 and, in the row after the next check, 65536 are the nearest values outside the accepted
    // range of 1 to 65535.
    QTest::newRow("port 0") << with([](Tunnel &t) { t.set_local_port(0); })
                            << QStringLiteral("本地端口必须在 1 到 65535 之间");
    QTest::newRow("port 65536") << with([](Tunnel &t) { t.set_local_port(65536); })
                                << QStringLiteral("本地端口必须在 1 到 65535 之间");
    // For a tcp tunnel the remote is a port, so text that is not a number gets the same message as
    // a number out of range.
    QTest::newRow("bad remote port") << with([](Tunnel &t) { t.set_remote("http"); })
                                     << QStringLiteral("远程端口必须在 1 到 65535 之间");
    // For http the remote is a domain. The type has to change along with it, or the port check
    // would answer first.
    QTest::newRow("bad domain") << with([](Tunnel &t) {
        t.set_type("http");
        t.set_remote("bad domain");
    }) << QStringLiteral("绑定域名无效");
    QTest::newRow("unknown node") << with([](Tunnel &t) { t.set_node(42); }) << QStringLiteral("节点不存在");
    // The tunnel itself is valid and only its id is unknown, so Edit and Update must both fail on
    // the lookup and name the id in the text.
    Tunnel unknown = validTunnel();
    unknown.set_id(4242);
    QTest::newRow("edit unknown id") << tunnelRequest(TunnelUpdate::Edit, unknown)
                                     << QStringLiteral("隧道不存在: 4242");
    QTest::newRow("switch unknown id")
        << tunnelRequest(TunnelUpdate::Update, unknown) << QStringLiteral("隧道不存在: 4242");
    // Clear is an action the service sends to clients. As a request it is refused even with a
    // valid tunnel attached.
    QTest::newRow("clear is no request")
        << tunnelRequest(TunnelUpdate::Clear_, validTunnel()) << QStringLiteral("不支持的隧道操作");
}

void ServiceCoreTest::updateTunnelRejectsBadInput()
{
    QFETCH(TunnelUpdate, update);
    QFETCH(QString, message);
    ServiceHarness harness;
    QVERIFY(harness.startSignedIn());
    const auto client = harness.client();
    StreamRecorder<TunnelUpdate> tunnels(client);
    // Waits for the complete snapshot, one Clear and three Adds. The search below skips exactly
    // these four, so a snapshot still under way would be mistaken for an added tunnel.
    QVERIFY(tunnels.waitForCount(4));

    const auto result = await(client.updateTunnel(update));
    QVERIFY(!succeeded(result));
    QCOMPARE(std::get<RpcError>(result).code(), 2);
    QCOMPARE(std::get<RpcError>(result).message(), message);
    // Nothing was added.
    QVERIFY(std::none_of(tunnels.messages.begin() + 4, tunnels.messages.end(),
        [](const TunnelUpdate &u) { return u.action() == TunnelUpdate::Add; }));
}

// What belongs in the remote depends on the type: a port for tcp, udp, etcp and eudp, a domain for
// http and https, and nothing for the last two.
void ServiceCoreTest::addAcceptsEveryOfferedType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("remote");

    QTest::newRow("tcp") << "tcp"
                         << "20022";
    QTest::newRow("udp") << "udp"
                         << "20053";
    QTest::newRow("http") << "http"
                          << "blog.example.com";
    QTest::newRow("https") << "https"
                           << "nas.example.com";
    QTest::newRow("etcp") << "etcp"
                          << "20023";
    QTest::newRow("eudp") << "eudp"
                          << "20054";
    // Reached through a visitor: no remote port or domain.
    QTest::newRow("stcp") << "stcp"
                          << "";
    QTest::newRow("xtcp") << "xtcp"
                          << "";
}

void ServiceCoreTest::addAcceptsEveryOfferedType()
{
    QFETCH(QString, type);
    QFETCH(QString, remote);
    ServiceHarness harness;
    QVERIFY(harness.startSignedIn());
    const auto client = harness.client();

    Tunnel tunnel = validTunnel();
    tunnel.set_type(type.toStdString());
    tunnel.set_remote(remote.toStdString());
    const auto added = await(client.updateTunnel(tunnelRequest(TunnelUpdate::Add, tunnel)));
    // The message expression may be evaluated even when the check passes. Asking again whether the
    // call succeeded keeps std::get from throwing on a result that holds no error.
    QVERIFY2(succeeded(added), succeeded(added) ? "" : qPrintable(std::get<RpcError>(added).message()));
    QCOMPARE(QString::fromStdString(std::get<TunnelUpdate>(added).tunnel().type()), type);
}

// The numbers choose a case in the switch of callsNeedAnAccount, so the two lists have to be kept
// in step. 3 is handled there by the default branch.
void ServiceCoreTest::callsNeedAnAccount_data()
{
    QTest::addColumn<int>("method");
    QTest::newRow("ReloadNodes") << 0;
    QTest::newRow("ReloadTunnels") << 1;
    QTest::newRow("UpdateTunnel") << 2;
    QTest::newRow("AuthTunnel") << 3;
}

void ServiceCoreTest::callsNeedAnAccount()
{
    QFETCH(int, method);
    ServiceHarness harness;
    QVERIFY(harness.start());
    const auto client = harness.client();
    std::optional<RpcError> error;
    // The calls return results with different reply types. This reduces each of them to an
    // optional error, empty on success, so the checks at the end can be shared.
    const auto failure = [](const auto &result) {
        return succeeded(result) ? std::nullopt : std::optional<RpcError>(std::get<RpcError>(result));
    };
    switch (method) {
    case 0:
        error = failure(await(client.reloadNodes(ReloadNodesRequest())));
        break;
    case 1:
        error = failure(await(client.reloadTunnels(Empty())));
        break;
    case 2:
        error = failure(await(client.updateTunnel(tunnelRequest(TunnelUpdate::Add, validTunnel()))));
        break;
    default:
        // The request is empty and its address would be invalid, yet the expected text asks for a
        // login. The account is therefore checked before the content.
        error = failure(await(client.authTunnel(TunnelAuthRequest())));
    }
    QVERIFY(error);
    QCOMPARE(error->code(), 2);
    QCOMPARE(error->message(), QStringLiteral("请先登录"));
}

void ServiceCoreTest::reloadResendsNodesAndTunnels()
{
    ServiceHarness harness;
    QVERIFY(harness.startSignedIn());
    const auto client = harness.client();
    StreamRecorder<StateUpdate> state(client);
    StreamRecorder<TunnelUpdate> tunnels(client);
    QVERIFY(state.waitForCount(1));
    // The whole snapshot has to be in before the lists are emptied. An Add arriving late would
    // otherwise be counted as part of the reload.
    QVERIFY(tunnels.waitForCount(4));
    state.messages.clear();
    tunnels.messages.clear();

    ReloadNodesRequest reload;
    reload.set_force(true);
    QVERIFY(succeeded(await(client.reloadNodes(reload))));
    // After the list was emptied, a message with the three nodes can only come from the reload,
    // even though the nodes themselves are the same.
    QVERIFY(state.waitForMessage(
        [](const StateUpdate &u) { return u.has_nodes() && u.nodes().nodes().size() == 3; }));

    QVERIFY(succeeded(await(client.reloadTunnels(Empty()))));
    QVERIFY(tunnels.waitForMessage([](const TunnelUpdate &u) { return u.action() == TunnelUpdate::Clear_; }));
    // An index, not an iterator: messages keep arriving while we wait, and
    // the list may move in memory.
    const auto clear = std::distance(tunnels.messages.begin(),
        std::find_if(tunnels.messages.begin(), tunnels.messages.end(),
            [](const TunnelUpdate &u) { return u.action() == TunnelUpdate::Clear_; }));
    QVERIFY(QTest::qWaitFor(
        [&] {
            // The start is worked out anew on each poll from the index. Counting from the Clear
            // onwards leaves out what came before the list was sent again, and exactly three Adds
            // must follow.
            return std::count_if(tunnels.messages.begin() + clear, tunnels.messages.end(),
                       [](const TunnelUpdate &u) { return u.action() == TunnelUpdate::Add; })
                == 3;
        },
        5000));
}

void ServiceCoreTest::authTunnel_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("error");
    QTest::newRow("ipv4") << 1 << QStringLiteral("203.0.113.7") << QString();
    QTest::newRow("ipv6") << 1 << QStringLiteral("2001:db8::1") << QString();
    // Three parts instead of four. Some address parsers take this as a short form, but the service
    // must refuse it.
    QTest::newRow("short ip") << 1 << QStringLiteral("1.2.3") << QStringLiteral("IP 地址无效");
    QTest::newRow("not an ip") << 1 << QStringLiteral("example.com") << QStringLiteral("IP 地址无效");
    // The address is valid here, so the error can only be about the tunnel.
    QTest::newRow("unknown tunnel") << 77 << QStringLiteral("203.0.113.7")
                                    << QStringLiteral("隧道不存在: 77");
}

void ServiceCoreTest::authTunnel()
{
    QFETCH(int, id);
    QFETCH(QString, ip);
    QFETCH(QString, error);
    ServiceHarness harness;
    QVERIFY(harness.startSignedIn());
    const auto client = harness.client();
    TunnelAuthRequest auth;
    auth.set_id(id);
    auth.set_ip(ip.toStdString());
    const auto result = await(client.authTunnel(auth));
    QCOMPARE(succeeded(result), error.isEmpty());
    // An accepted address must appear in exactly one diagnostics line, which is the trace this
    // test has of the authorization.
    if (error.isEmpty())
        QVERIFY(harness.diagnostics.filter(ip).size() == 1);
    else
        QCOMPARE(std::get<RpcError>(result).message(), error);
}

// Takes one password through being set, kept, and removed. Each step starts from the last reported
// configuration, as a launcher would that sends back what it was given.
void ServiceCoreTest::configPasswordIsOnlyReportedAsSet()
{
    ServiceHarness harness;
    QVERIFY(harness.start());
    const auto client = harness.client();
    StreamRecorder<StateUpdate> state(client);
    QVERIFY(state.waitForCount(1));
    // Copied, since the list may move in memory when more messages arrive and the copy is edited
    // below.
    ServiceConfig config = state.messages.front().config();
    QCOMPARE(config.remote_management_key(), "");

    // Searches from the newest message back, because a state update need not contain a
    // configuration.
    const auto lastConfig = [&state] {
        const auto found = std::find_if(state.messages.rbegin(), state.messages.rend(),
            [](const StateUpdate &update) { return update.has_config(); });
        return found == state.messages.rend() ? ServiceConfig() : found->config();
    };
    const auto send = [&](const ServiceConfig &c) {
        // Counted before the call, so an update that arrives ahead of the reply still ends the
        // wait. After a refusal there is no change to wait for.
        const std::size_t before = state.messages.size();
        const bool ok = succeeded(await(client.updateConfig(c)));
        if (ok)
            state.waitForCount(before + 1);
        return ok;
    };

    config.set_remote_management_key("s3cret-pass");
    config.set_frpc_log_level("debug");
    QVERIFY(send(config));
    QCOMPARE(lastConfig().remote_management_key(), "SET");
    QCOMPARE(lastConfig().frpc_log_level(), "debug");
    QFile file(harness.stateDir() + "/state.json");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    // The file is read straight after the update was confirmed, and the password must not appear
    // in it as plain text.
    QVERIFY(!stored.contains("s3cret-pass"));
    QCOMPARE(modeOf(file.fileName()), 0600u);
    QCOMPARE(modeOf(harness.stateDir()), 0700u);
    // Searching for part of the password also catches a line that shows it cut short.
    QVERIFY(harness.diagnostics.filter("s3cret").isEmpty());

    // "SET" sent back keeps the password; remote management may now be on.
    config = lastConfig();
    config.set_remote_management(true);
    QVERIFY(send(config));
    QVERIFY(lastConfig().remote_management());
    QCOMPARE(lastConfig().remote_management_key(), "SET");

    // No text removes the password, which remote management needs.
    config = lastConfig();
    // Remote management is still on in this copy, which is what makes the empty password an error.
    // The same configuration is accepted below once it is switched off.
    config.set_remote_management_key("");
    const auto refused = await(client.updateConfig(config));
    QVERIFY(!succeeded(refused));
    QCOMPARE(std::get<RpcError>(refused).message(), QStringLiteral("请先设置远程管理密码"));
    config.set_remote_management(false);
    QVERIFY(send(config));
    QCOMPARE(lastConfig().remote_management_key(), "");
}

void ServiceCoreTest::configUpdatesApplyInOrder()
{
    // A new password takes a while to hash; an update accepted meanwhile must
    // apply after it, not before. The hash is held until the second update
    // has arrived, so the test sees that case however loaded the machine is.
    QPromise<PasswordHash> hash; // outlives the service, which may still watch it
    ServiceHarness harness;
    ServiceOptions options = harness.options();
    QStringList hashed;
    // Stands in for the hashing. It notes the password, and hands out a future that stays
    // unfinished until the test adds the result, so the first update is stuck at this point for as
    // long as needed.
    options.hashPassword = [&](const QString &password) {
        hashed << password;
        hash.start();
        return hash.future();
    };
    QVERIFY(harness.start(options));
    const auto client = harness.client();
    StreamRecorder<StateUpdate> state(client);
    QVERIFY(state.waitForCount(1));

    ServiceConfig first = ServiceState::defaultConfig();
    first.set_remote_management_key("pw");
    first.set_frpc_log_level("debug");
    // The second update refers to the password with "SET" and turns on remote management. That is
    // valid only after the first has been applied, as the service has no password before it.
    ServiceConfig second = first;
    second.set_remote_management_key("SET");
    second.set_remote_management(true);
    second.set_frpc_log_level("warn");
    auto a = client.updateConfig(first);
    // The second update is sent only after the hashing of the first has begun, which fixes the
    // order in which they arrive.
    QVERIFY(QTest::qWaitFor([&] { return !hashed.isEmpty(); }));
    auto b = client.updateConfig(second);
    // Two are waiting: the one being hashed and the one behind it. Only now has the case under
    // test been reached, and the hash may be finished.
    QTRY_COMPARE(harness.core->control().configUpdatesWaiting(), 2);

    hash.addResult(PasswordHash::create(QStringLiteral("pw")));
    hash.finish();
    QVERIFY(succeeded(await(a)));
    QVERIFY(succeeded(await(b)));
    // One entry means that "SET" was taken as a marker and not hashed as a new password.
    QCOMPARE(hashed, QStringList { "pw" });
    // The snapshot and one message per update make three. Index 1 must show the first update alone
    // and index 2 the second on top of it, so the two were not merged.
    QVERIFY(state.waitForCount(3));
    const ServiceConfig &applied = state.messages[1].config();
    QCOMPARE(applied.frpc_log_level(), "debug");
    QVERIFY(!applied.remote_management());
    QCOMPARE(applied.remote_management_key(), "SET");
    const ServiceConfig &last = state.messages[2].config();
    QCOMPARE(last.frpc_log_level(), "warn");
    QVERIFY(last.remote_management());
    QCOMPARE(last.remote_management_key(), "SET");
}

void ServiceCoreTest::configRejectsBadValues_data()
{
    QTest::addColumn<ServiceConfig>("config");
    QTest::addColumn<QString>("message");
    ServiceConfig base;
    // The base is filled by hand from an empty configuration, and each row replaces what it is
    // about. The interval row goes to -2, one below the value set here.
    base.set_update_interval(-1);
    base.set_frpc_log_level("info");
    ServiceConfig config = base;
    config.set_frpc_log_level("loud");
    QTest::newRow("log level") << config << QStringLiteral("frpc 日志等级无效: loud");
    config = base;
    config.set_frpc_traffic_opt(11);
    QTest::newRow("traffic option") << config << QStringLiteral("流量优化策略无效");
    config = base;
    config.set_update_interval(-2);
    QTest::newRow("update interval") << config << QStringLiteral("自动检查更新的间隔无效");
    config = base;
    config.set_remote_management(true);
    config.set_remote_management_key("SET"); // claims a password that was never set
    QTest::newRow("remote management without password") << config << QStringLiteral("请先设置远程管理密码");
}

void ServiceCoreTest::configRejectsBadValues()
{
    QFETCH(ServiceConfig, config);
    QFETCH(QString, message);
    ServiceHarness harness;
    QVERIFY(harness.start());
    const auto client = harness.client();
    const auto result = await(client.updateConfig(config));
    QVERIFY(!succeeded(result));
    QCOMPARE(std::get<RpcError>(result).code(), 2);
    QCOMPARE(std::get<RpcError>(result).message(), message);
}

// The enum values travel through the table as plain numbers and are cast back in the test.
void ServiceCoreTest::checkUpdate_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("status");
    QTest::newRow("none") << int(ServiceOptions::DemoUpdate::None) << int(SoftwareUpdate::NoUpdate);
    // A check that fails is still a successful call. The failure is in the status of the reply,
    // not in an RpcError.
    QTest::newRow("fail") << int(ServiceOptions::DemoUpdate::Fail) << int(SoftwareUpdate::Failed);
    // The reply already says Downloading, so the check itself starts the download and there is no
    // separate call for it.
    QTest::newRow("offer") << int(ServiceOptions::DemoUpdate::Offer) << int(SoftwareUpdate::Downloading);
}

void ServiceCoreTest::checkUpdate()
{
    QFETCH(int, mode);
    QFETCH(int, status);
    ServiceHarness harness;
    ServiceOptions options = harness.options();
    options.demoUpdate = ServiceOptions::DemoUpdate(mode);
    QVERIFY(harness.start(options));
    const auto client = harness.client();
    const auto result = await(client.checkUpdate(Empty()));
    QVERIFY(succeeded(result));
    const SoftwareUpdate &update = std::get<SoftwareUpdate>(result);
    QCOMPARE(int(update.status()), status);
    QCOMPARE(update.service_version(), "9.8.7");
    // With nothing on offer, a confirmation must be refused instead of ending the service.
    if (status == SoftwareUpdate::NoUpdate) {
        const auto confirm = await(client.confirmUpdate(Empty()));
        QVERIFY(!succeeded(confirm));
        QCOMPARE(std::get<RpcError>(confirm).message(), QStringLiteral("当前没有可安装的更新"));
    }
}

void ServiceCoreTest::offeredUpdateDownloadsThenApplies()
{
    ServiceHarness harness;
    ServiceOptions options = harness.options();
    options.demoUpdate = ServiceOptions::DemoUpdate::Offer;
    QVERIFY(harness.start(options));
    // Set up before the check, so that an exit requested too early would be recorded as well.
    QSignalSpy exits(harness.core.get(), &ServiceCore::exitRequested);
    const auto client = harness.client();
    StreamRecorder<StateUpdate> state(client);
    QVERIFY(state.waitForCount(1));
    QVERIFY(succeeded(await(client.checkUpdate(Empty()))));
    QVERIFY(state.waitForMessage(
        [](const StateUpdate &u) { return u.update().status() == SoftwareUpdate::Ready; }));

    // Progress may stand still between two messages but must not go back. Ending above 0 shows
    // that at least one message reported real progress.
    quint32 previous = 0;
    for (const StateUpdate &u : state.messages) {
        if (!u.has_update() || u.update().status() != SoftwareUpdate::Downloading)
            continue;
        QVERIFY(u.update().download_completed() >= previous);
        previous = u.update().download_completed();
    }
    QVERIFY(previous > 0);
    // A finished download alone must not end the service; that waits for the confirmation.
    QVERIFY(exits.isEmpty());
    QVERIFY(succeeded(await(client.confirmUpdate(Empty()))));
    // The signal may already have arrived while the reply was awaited. The wait then sees no new
    // one and returns false, so the recorded signals are checked too.
    QVERIFY(exits.wait(5000) || !exits.isEmpty());
    QCOMPARE(exits.first().first().toInt(), 0);
}

void ServiceCoreTest::clearLogEmptiesTheBacklog()
{
    ServiceHarness harness;
    QVERIFY(harness.start());
    const auto client = harness.client();
    // Shows that there was a line to remove. Without it, an empty backlog afterwards would prove
    // nothing.
    StreamRecorder<Log> before(client);
    QVERIFY(before.waitForCount(1));
    QCOMPARE(before.messages.front().category(), Log::Service);

    QVERIFY(succeeded(await(client.clearLog(Empty()))));
    // A new client still gets a first message at once; it carries nothing a
    // launcher would show.
    StreamRecorder<Log> after(client);
    QVERIFY(after.waitForCount(1));
    QCOMPARE(after.messages.front().category(), Log::Unknown);
}

void ServiceCoreTest::openCwd_data()
{
    QTest::addColumn<QString>("error");
    // An empty text stands for an opener that succeeds.
    QTest::newRow("opened") << QString();
    QTest::newRow("no file manager") << QStringLiteral("无法打开工作目录\nxdg-open: exit code 3");
}

void ServiceCoreTest::openCwd()
{
    QFETCH(QString, error);
    ServiceHarness harness;
    harness.openError = error;
    QVERIFY(harness.start());
    const auto result = await(harness.client().openCWD(Empty()));
    QCOMPARE(succeeded(result), error.isEmpty());
    // The state directory must be opened exactly once, and it is tried even in the row where the
    // opener reports an error.
    QCOMPARE(harness.openedDirectories, QStringList { harness.stateDir() });
    // The opener's words reach the launcher as they are.
    if (!error.isEmpty())
        QCOMPARE(std::get<RpcError>(result).message(), error);
}

// The reply has to reach the client although the service is about to go. The core only emits a
// signal with exit code 0, and ending the process is left to whoever listens.
void ServiceCoreTest::shutdownAnswersThenAsksToExit()
{
    ServiceHarness harness;
    QVERIFY(harness.start());
    QSignalSpy exits(harness.core.get(), &ServiceCore::exitRequested);
    QVERIFY(succeeded(await(harness.client().shutdown(Empty()))));
    QVERIFY(exits.wait(5000) || !exits.isEmpty());
    QCOMPARE(exits.first().first().toInt(), 0);
}

void ServiceCoreTest::twoClientsSeeTheSameChanges()
{
    ServiceHarness harness;
    QVERIFY(harness.startSignedIn());
    const auto first = harness.client();
    const auto second = harness.client();
    StreamRecorder<TunnelUpdate> a(first);
    StreamRecorder<TunnelUpdate> b(second);
    // Both streams must be connected before the tunnel is added, so that the Add is a change for
    // either of them.
    QVERIFY(a.waitForCount(1) && b.waitForCount(1));
    Tunnel tunnel = validTunnel();
    const auto added = await(second.updateTunnel(tunnelRequest(TunnelUpdate::Add, tunnel)));
    QVERIFY(succeeded(added));
    const int id = std::get<TunnelUpdate>(added).tunnel().id();
    const auto isAdd
        = [id](const TunnelUpdate &u) { return u.action() == TunnelUpdate::Add && u.tunnel().id() == id; };
    // The first client made no call and the second one did. Both must get the Add through their
    // streams, so a caller is not left out because it already has the reply.
    QVERIFY(a.waitForMessage(isAdd));
    QVERIFY(b.waitForMessage(isAdd));
    QCOMPARE(harness.core->control().clientCount(ServiceStreams::Kind::Tunnels), 2);
}

void ServiceCoreTest::stateSurvivesARestart()
{
    ServiceHarness harness;
    QVERIFY(harness.startSignedIn());
    int id = 0;
    {
        const auto client = harness.client();
        const auto added = await(client.updateTunnel(tunnelRequest(TunnelUpdate::Add, validTunnel())));
        QVERIFY(succeeded(added));
        id = std::get<TunnelUpdate>(added).tunnel().id();
        ServiceConfig config = ServiceState::defaultConfig();
        config.set_bypass_proxy(true);
        config.set_remote_management_key("pw");
        QVERIFY(succeeded(await(client.updateConfig(config))));
    }
    harness.core->stop();
    // An orderly stop removes the socket file, in contrast to the leftover that
    // staleSocketIsReplaced prepares.
    QVERIFY(!QFile::exists(harness.socketPath()));
    QVERIFY(harness.start());

    const auto client = harness.client();
    StreamRecorder<StateUpdate> state(client);
    StreamRecorder<TunnelUpdate> tunnels(client);
    QVERIFY(state.waitForCount(1));
    // One Clear, the three demo tunnels and the one added before the restart make five.
    QVERIFY(tunnels.waitForCount(5));
    // No login call was made after the restart, so the account must have been restored from the
    // stored state.
    QCOMPARE(state.messages.front().user().status(), User::LoggedIn);
    QVERIFY(state.messages.front().config().bypass_proxy());
    QCOMPARE(state.messages.front().config().remote_management_key(), "SET");
    QVERIFY(std::any_of(tunnels.messages.begin(), tunnels.messages.end(),
        [id](const TunnelUpdate &u) { return u.tunnel().id() == id && u.tunnel().name() == "ssh"; }));
    // Ids keep counting up: a new tunnel never reuses one.
    const auto next = await(client.updateTunnel(tunnelRequest(TunnelUpdate::Add, validTunnel())));
    QVERIFY(succeeded(next));
    QVERIFY(std::get<TunnelUpdate>(next).tunnel().id() > id);
}

void ServiceCoreTest::corruptStateIsMovedAside()
{
    ServiceHarness harness;
    // The service has not run yet, so the test has to create the directory for the file.
    QVERIFY(QDir().mkpath(harness.stateDir()));
    QFile file(harness.stateDir() + "/state.json");
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The text ends one closing brace short, so it is not valid JSON, and it also has a word where
    // a port number belongs.
    file.write("{\"version\": 1, \"tunnels\": {\"5\": [{\"localPort\": \"many\"}]}");
    // Closed before the start so that the text is on disk when the service reads it.
    file.close();

    QVERIFY(harness.start());
    const QStringList aside = QDir(harness.stateDir()).entryList({ "state.json.corrupt-*" });
    QCOMPARE(aside.size(), 1);
    QVERIFY(!harness.diagnostics.filter("moved it to").isEmpty());
    const auto client = harness.client();
    StreamRecorder<StateUpdate> state(client);
    QVERIFY(state.waitForCount(1));
    // The service starts as if new, signed out, and the login that follows shows it is fully
    // usable.
    QCOMPARE(state.messages.front().user().status(), User::NoLogin);
    QVERIFY(harness.login(client));
}

void ServiceCoreTest::staleSocketIsReplaced()
{
    ServiceHarness harness;
    ServiceOptions options = harness.options();
    // The result is an error text, empty on success. The directory is made before the socket is
    // bound, as bind needs the folder of its path to exist.
    QVERIFY(AppGroupContainer::ensureCachesDirectory(options.container).isEmpty());
    QVERIFY(leaveStaleSocket(harness.socketPath()));

    QVERIFY(harness.start(options));
    QVERIFY(!harness.diagnostics.filter("stale socket").isEmpty());
    // Both the new socket and the directories above it must be closed to other users, even though
    // the leftover file was created with the test's own defaults.
    QCOMPARE(modeOf(harness.socketPath()), 0600u);
    QCOMPARE(modeOf(harness.options().container), 0700u);
    QCOMPARE(modeOf(harness.options().container + "/Library/Caches"), 0700u);
    QVERIFY(succeeded(await(harness.client().reloadTunnels(Empty()))) == false); // answers (not signed in)
}

void ServiceCoreTest::secondInstanceIsRefused()
{
    ServiceHarness harness;
    QVERIFY(harness.start());
    // Uses the same options, so it competes for the same container as the running service.
    ServiceCore second(harness.options());
    QCOMPARE(second.start(), ServiceCore::StartResult::AlreadyRunning);
    QVERIFY(!harness.diagnostics.filter("already running").isEmpty());
    // The first one is unharmed.
    QVERIFY(succeeded(await(harness.client().clearLog(Empty()))));
}

void ServiceCoreTest::lockedContainerIsLeftAlone()
{
    // The lock holder may still be loading its state, with the socket file a
    // killed service left not yet replaced. A service started now must not
    // take that file for stale, nor touch the state directory.
    ServiceHarness harness;
    const ServiceOptions options = harness.options();
    QVERIFY(AppGroupContainer::ensureCachesDirectory(options.container).isEmpty());
    QVERIFY(leaveStaleSocket(harness.socketPath()));
    InstanceLock holder;
    QCOMPARE(holder.take(InstanceLock::pathIn(options.container)).outcome, InstanceLock::Outcome::Taken);
    QCOMPARE(modeOf(InstanceLock::pathIn(options.container)), 0600u);

    ServiceCore refused(options);
    QCOMPARE(refused.start(), ServiceCore::StartResult::AlreadyRunning);
    // A refused start has no effects on disk: the leftover file is still there, and the state
    // directory has not even been created.
    QVERIFY(QFile::exists(harness.socketPath()));
    QVERIFY(!QFile::exists(options.stateDir));
    QVERIFY(harness.diagnostics.filter("stale socket").isEmpty());

    // With the lock free, the same leftover is now recognized as stale. This shows that it was the
    // lock, and nothing about the file, that held the second service back.
    holder.release();
    QVERIFY(harness.start(options));
    QVERIFY(!harness.diagnostics.filter("stale socket").isEmpty());
}

void ServiceCoreTest::controlFailsMethodsAndStreams()
{
    ServiceHarness harness;
    QVERIFY(harness.start());
    const auto client = harness.client();
    ServiceControl &control = harness.core->control();

    // The failure stays in force until clearFailure is called with the same name. Code and text
    // must reach the client unchanged.
    control.failMethod("ClearLog", grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "nope"));
    const auto failed = await(client.clearLog(Empty()));
    QVERIFY(!succeeded(failed));
    QCOMPARE(std::get<RpcError>(failed).code(), int(grpc::StatusCode::PERMISSION_DENIED));
    QCOMPARE(std::get<RpcError>(failed).message(), QStringLiteral("nope"));
    control.clearFailure("ClearLog");
    QVERIFY(succeeded(await(client.clearLog(Empty()))));

    control.failMethod("StreamStats", grpc::Status(grpc::StatusCode::INTERNAL, "broken"));
    StreamRecorder<StatsUpdate> stats(client);
    // A stream that is made to fail ends without sending even its snapshot.
    QVERIFY(stats.waitForEnd());
    QVERIFY(stats.messages.empty());
    QCOMPARE((*stats.end)->code(), int(grpc::StatusCode::INTERNAL));

    // Ending a stream normally: the client sees OK after what was queued.
    StreamRecorder<Log> log(client);
    QVERIFY(log.waitForCount(1));
    control.endStream(ServiceStreams::Kind::Log, grpc::Status::OK);
    QVERIFY(log.waitForEnd());
    // The outer value is set because the stream has ended, and the inner one is empty because it
    // ended without an error.
    QVERIFY(!log.end->has_value());
}

void ServiceCoreTest::controlHoldsBackFirstMessages()
{
    ServiceHarness harness;
    QVERIFY(harness.start());
    const auto client = harness.client();
    ServiceControl &control = harness.core->control();
    control.holdFirstMessages(ServiceStreams::Kind::State, true);
    StreamRecorder<StateUpdate> state(client);
    // The client is counted as connected although nothing has been sent to it, which makes this
    // the way to know that the stream is open.
    QVERIFY(QTest::qWaitFor([&] { return control.clientCount(ServiceStreams::Kind::State) == 1; }, 5000));
    // Gives a message that was sent despite the hold time to arrive.
    QTest::qWait(100);
    QVERIFY(state.messages.empty());
    // Lifting the hold sends the snapshot that was due, so a held client loses nothing.
    control.holdFirstMessages(ServiceStreams::Kind::State, false);
    QVERIFY(state.waitForCount(1));
    QVERIFY(state.messages.front().has_user());
}

void ServiceCoreTest::controlPushesAnyMessage()
{
    ServiceHarness harness;
    QVERIFY(harness.start());
    const auto client = harness.client();
    StreamRecorder<TunnelUpdate> tunnels(client);
    QVERIFY(tunnels.waitForCount(1));
    TunnelUpdate odd;
    // The number is cast in directly and must arrive as the same 7, so tests of a launcher can
    // send actions the service would not send by itself.
    odd.set_action(static_cast<TunnelUpdate::Action>(7));
    odd.mutable_tunnel()->set_id(7);
    harness.core->control().push(odd);
    QVERIFY(tunnels.waitForCount(2));
    QCOMPARE(int(tunnels.messages.back().action()), 7);
}

void ServiceCoreTest::clientFarBehindIsDropped()
{
    // A held stream stands for a client that reads nothing: once its queue
    // passes the bound it is ended, instead of the service's memory growing.
    ServiceHarness harness;
    QVERIFY(harness.start());
    const auto client = harness.client();
    ServiceControl &control = harness.core->control();
    // Set before the stream is opened, so that from the start nothing leaves its queue.
    control.holdFirstMessages(ServiceStreams::Kind::Log, true);
    StreamRecorder<Log> log(client);
    QVERIFY(QTest::qWaitFor([&] { return control.clientCount(ServiceStreams::Kind::Log) == 1; }, 5000));
    Log line;
    line.set_category(Log::Service);
    // Developers see the drop in the service's stream traces.
    QTest::ignoreMessage(QtWarningMsg, "Dropping a client that fell 8192 messages behind");
    // The loop runs up to and including the bound, which makes one push more than the queue may
    // hold.
    for (std::size_t i = 0; i <= StreamOutbox<Log>::maxQueued; ++i)
        control.push(line);
    QVERIFY(log.waitForEnd());
    QVERIFY(log.end->has_value());
    QCOMPARE((*log.end)->code(), int(grpc::StatusCode::RESOURCE_EXHAUSTED));
    // The dropped stream must also be forgotten by the service, not just ended on the client's
    // side.
    QCOMPARE(control.clientCount(ServiceStreams::Kind::Log), 0);
}

void ServiceCoreTest::crashDropsEveryClient()
{
    ServiceHarness harness;
    QVERIFY(harness.start());
    const auto client = harness.client();
    StreamRecorder<StateUpdate> state(client);
    QVERIFY(state.waitForCount(1));
    harness.core->control().crash();
    QVERIFY(state.waitForEnd());
    // Unlike an orderly end, a crash has to reach the client as an error. Calls on the same
    // connection must fail as well.
    QVERIFY(state.end->has_value());
    QVERIFY(!succeeded(await(client.clearLog(Empty()))));

    // As after a real crash, the next service starts at once.
    ServiceCore next(harness.options());
    QCOMPARE(next.start(), ServiceCore::StartResult::Started);
    // The harness makes a new client for the same socket path, so this call is answered by the new
    // service.
    QVERIFY(succeeded(await(harness.client().clearLog(Empty()))));
}

// Runs the tests with an event loop but without a display. The include below is needed because a
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(ServiceCoreTest)
#include "tst_servicecore.moc"
