// The account's tunnels without a socket or processes: each request's reply,
// what it leaves in the state, and the saves, log lines, announcements and
// process changes it causes, in their order.

#include "TunnelBook.h"
#include "TunnelRequest.h"

#include <QtTest>

namespace {

// Both the key the fixture stores its tunnels under and the id it reports as signed in; the book
// finds the tunnels only while the two agree.
constexpr int account = 7;

// Fills in enough for an add or edit to be accepted, with node 1 being one of the two the
// fixture's node check knows. Tests that want a refusal start from such a tunnel and spoil one
// field.
Tunnel makeTunnel(int id, const char *name, bool enabled, Tunnel::State state)
{
    Tunnel tunnel;
    tunnel.set_id(id);
    tunnel.set_node(1);
    tunnel.set_name(name);
    tunnel.set_type("tcp");
    tunnel.set_local_ip("127.0.0.1");
    tunnel.set_local_port(22);
    tunnel.set_remote("20022");
    tunnel.set_enabled(enabled);
    tunnel.set_state(state);
    return tunnel;
}

// A book over a state of its own whose effects are written down as words:
// "save", "log <line>", "announce <action> <id> <state>", "run <id>",
// "stop <id>", "forget <id>". Signed in, the account has tunnel 1 ("web",
// enabled and running) and tunnel 2 ("ssh", off).
struct BookFixture {
    enum class Start { SignedIn, SignedOut };

    explicit BookFixture(Start start = Start::SignedIn)
    {
        if (start == Start::SignedOut)
            return;
        signedIn = account;
        state.tunnels[account]
            = { makeTunnel(1, "web", true, Tunnel::RUNNING), makeTunnel(2, "ssh", false, Tunnel::IDLE) };
        // Ids 1 and 2 are taken above, so the first add in a test gets 3.
        state.nextTunnelId = 3;
    }

    // Looks through the book and not through the state, so it sees only what the signed-in account
    // has. An unknown id, or nobody signed in, gives null: check before use.
    const Tunnel *stored(int id)
    {
        for (const Tunnel &tunnel : book.tunnels()) {
            if (tunnel.id() == id)
                return &tunnel;
        }
        return nullptr;
    }

    ServiceState state = ServiceState::fresh();
    // The book asks for this through a lambda, so a test can sign out or back in halfway by
    // changing the value.
    std::optional<int> signedIn;
    // One list for all the callbacks, so that comparing it also checks the order between different
    // kinds of effect.
    QStringList effects;
    // Has to stay below state, signedIn and effects: members are built in the order they are
    // declared, and the book is handed the first and reaches the others through its callbacks. The
    // lambdas hold this, so a copied fixture would still write to the original.
    TunnelBook book { state, [this] { return signedIn; }, [](int node) { return node == 1 || node == 2; },
        TunnelBook::Effects {
            .save = [this] { effects << QStringLiteral("save"); },
            .log = [this](const QString &line) { effects << QStringLiteral("log ") + line; },
            .announce =
                [this](TunnelUpdate::Action action, const Tunnel &tunnel) {
                    // The state is turned into text at the moment of the call, so a later change
                    // of the tunnel cannot alter what was recorded.
                    effects << QStringLiteral("announce %1 %2 %3")
                                   .arg(QString::fromStdString(TunnelUpdate::Action_Name(action)))
                                   .arg(tunnel.id())
                                   .arg(QString::fromStdString(Tunnel::State_Name(tunnel.state())));
                },
            .run = [this](const Tunnel &tunnel) { effects << QStringLiteral("run %1").arg(tunnel.id()); },
            .stop = [this](int id) { effects << QStringLiteral("stop %1").arg(id); },
            .forget = [this](int id) { effects << QStringLiteral("forget %1").arg(id); },
        } };
};

} // namespace

// Sends requests and process events to a TunnelBook and compares the replies, the stored tunnels
// and the recorded effects. Each test call, and so each data row, builds its own BookFixture,
// which keeps rows from influencing one another.
class TunnelBookTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void apply_data();
    void apply();
    void refused_data();
    void refused();
    void authorise_data();
    void authorise();
    void idsAreNeverUsedTwice();
    void processesFollowTheAccount();
    void signedOutHoldsNothing();
};

// A row holds the request, the reply, the ids left in order, and the effects, all for a fresh
// signed-in fixture. The local tunnels are changed and reused between rows; a row keeps the values
// they had when it was added.
void TunnelBookTest::apply_data()
{
    QTest::addColumn<TunnelUpdate>("update");
    QTest::addColumn<TunnelUpdate>("reply");
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QStringList>("effects");

    // Whatever id and run state a new tunnel comes with, it gets the next id
    // and starts out idle.
    Tunnel added = makeTunnel(99, "new", true, Tunnel::RUNNING);
    // The expected tunnel below has no status, so the 5 sent here must be gone from the reply.
    added.set_status(5);
    Tunnel created = makeTunnel(3, "new", true, Tunnel::IDLE);
    QTest::newRow("add enabled") << tunnelRequest(TunnelUpdate::Add, added)
                                 << tunnelRequest(TunnelUpdate::Add, created) << QList<int> { 1, 2, 3 }
                                 << QStringList { "save", "log Created tunnel 3 (new)", "announce Add 3 IDLE",
                                        "run 3" };
    added.set_enabled(false);
    created.set_enabled(false);
    QTest::newRow("add disabled") << tunnelRequest(TunnelUpdate::Add, added)
                                  << tunnelRequest(TunnelUpdate::Add, created) << QList<int> { 1, 2, 3 }
                                  << QStringList { "save", "log Created tunnel 3 (new)",
                                         "announce Add 3 IDLE" };

    // An edit replaces the settings but not the run state, and restarts or
    // stops the process to match.
    Tunnel edited = makeTunnel(1, "web-2", true, Tunnel::IDLE);
    edited.set_local_port(8080);
    // The request says IDLE while the stored tunnel 1 is RUNNING; the expected reply takes the new
    // settings and the stored run state.
    Tunnel kept = edited;
    kept.set_state(Tunnel::RUNNING);
    QTest::newRow("edit enabled") << tunnelRequest(TunnelUpdate::Edit, edited)
                                  << tunnelRequest(TunnelUpdate::Edit, kept) << QList<int> { 1, 2 }
                                  << QStringList { "save", "log Edited tunnel 1 (web-2)",
                                         "announce Update 1 RUNNING", "run 1" };
    // The announcement comes before the stop and still says RUNNING: in this fixture, stop only
    // writes a word and no process reports its end.
    edited.set_enabled(false);
    kept.set_enabled(false);
    QTest::newRow("edit disabled") << tunnelRequest(TunnelUpdate::Edit, edited)
                                   << tunnelRequest(TunnelUpdate::Edit, kept) << QList<int> { 1, 2 }
                                   << QStringList { "save", "log Edited tunnel 1 (web-2)",
                                          "announce Update 1 RUNNING", "stop 1" };

    // A switch carries only the id and whether the tunnel is on; the rest,
    // even when it would not pass as a tunnel, is not looked at.
    Tunnel off;
    off.set_id(1);
    off.set_name("  ");
    off.set_enabled(false);
    // The name is still "web", not the blanks from the request.
    Tunnel web = makeTunnel(1, "web", false, Tunnel::RUNNING);
    QTest::newRow("switch off") << tunnelRequest(TunnelUpdate::Update, off)
                                << tunnelRequest(TunnelUpdate::Update, web) << QList<int> { 1, 2 }
                                << QStringList { "save", "log Switched tunnel 1 off",
                                       "announce Update 1 RUNNING", "stop 1" };
    Tunnel on;
    on.set_id(2);
    on.set_enabled(true);
    QTest::newRow("switch on") << tunnelRequest(TunnelUpdate::Update,
        on) << tunnelRequest(TunnelUpdate::Update, makeTunnel(2, "ssh", true, Tunnel::IDLE))
                               << QList<int> { 1, 2 }
                               << QStringList { "save", "log Switched tunnel 2 on", "announce Update 2 IDLE",
                                      "run 2" };
    // Nothing changes, so nothing is saved or restarted; the launcher still
    // hears the tunnel as it is.
    on.set_id(1);
    QTest::newRow("switch on what is on")
        << tunnelRequest(TunnelUpdate::Update, on)
        << tunnelRequest(TunnelUpdate::Update, makeTunnel(1, "web", true, Tunnel::RUNNING))
        << QList<int> { 1, 2 } << QStringList { "announce Update 1 RUNNING" };

    Tunnel gone;
    gone.set_id(2);
    // Only the id is sent, but the reply and the announcement carry the tunnel as it was stored.
    // Here the process goes first, ahead of the save, whereas run and stop in the rows above come
    // last.
    QTest::newRow("delete") << tunnelRequest(TunnelUpdate::Delete, gone)
                            << tunnelRequest(TunnelUpdate::Delete, makeTunnel(2, "ssh", false, Tunnel::IDLE))
                            << QList<int> { 1 }
                            << QStringList { "forget 2", "save", "log Deleted tunnel 2 (ssh)",
                                   "announce Delete 2 IDLE" };
}

void TunnelBookTest::apply()
{
    QFETCH(TunnelUpdate, update);
    QFETCH(TunnelUpdate, reply);
    QFETCH(QList<int>, ids);
    QFETCH(QStringList, effects);
    BookFixture fixture;

    const Result<TunnelUpdate> result = fixture.book.apply(update);
    QVERIFY2(result, qPrintable(result.error()));
    // The text form takes in each field that is set, including those of the nested tunnel, so a
    // stray field fails as well as a wrong one.
    QCOMPARE(result->DebugString(), reply.DebugString());
    QCOMPARE(fixture.effects, effects);
    QList<int> stored;
    for (const Tunnel &tunnel : fixture.book.tunnels())
        stored << tunnel.id();
    QCOMPARE(stored, ids);
    // What the launcher is told is what the state now holds.
    if (reply.action() != TunnelUpdate::Delete) {
        // QVERIFY leaves the test on failure, so the next line never follows a null pointer.
        QVERIFY(fixture.stored(reply.tunnel().id()));
        QCOMPARE(fixture.stored(reply.tunnel().id())->DebugString(), reply.tunnel().DebugString());
    }
}

// Apart from the row without a tunnel, each request is built from one valid tunnel with at most
// one field changed, so the expected message can have only one cause.
void TunnelBookTest::refused_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<TunnelUpdate>("update");
    QTest::addColumn<QString>("message");

    const Tunnel valid = makeTunnel(1, "web", true, Tunnel::IDLE);
    QTest::newRow("signed out") << false << tunnelRequest(TunnelUpdate::Add, valid)
                                << QStringLiteral("请先登录");
    // The action is set but the tunnel is not, which is different from sending a tunnel with empty
    // fields.
    TunnelUpdate empty;
    empty.set_action(TunnelUpdate::Add);
    QTest::newRow("no tunnel") << true << empty << QStringLiteral("缺少隧道信息");
    // Adds and edits are checked in full (TunnelValidator); these stand for
    // every reason it gives.
    Tunnel elsewhere = valid;
    elsewhere.set_node(42);
    QTest::newRow("add on an unknown node")
        << true << tunnelRequest(TunnelUpdate::Add, elsewhere) << QStringLiteral("节点不存在");
    Tunnel unnamed = valid;
    unnamed.set_name(" ");
    QTest::newRow("edit without a name")
        << true << tunnelRequest(TunnelUpdate::Edit, unnamed) << QStringLiteral("隧道名称不能为空");
    // All but the id would pass, so the edit gets as far as looking up 42, and the message names
    // that id.
    Tunnel unknown = valid;
    unknown.set_id(42);
    QTest::newRow("edit unknown id") << true << tunnelRequest(TunnelUpdate::Edit, unknown)
                                     << QStringLiteral("隧道不存在: 42");
    QTest::newRow("switch unknown id")
        << true << tunnelRequest(TunnelUpdate::Update, unknown) << QStringLiteral("隧道不存在: 42");
    QTest::newRow("delete unknown id")
        << true << tunnelRequest(TunnelUpdate::Delete, unknown) << QStringLiteral("隧道不存在: 42");
    // Clear_ is an action the book puts in its own listMessages; as a request it is refused, even
    // with a valid tunnel attached.
    QTest::newRow("clear") << true << tunnelRequest(TunnelUpdate::Clear_, valid)
                           << QStringLiteral("不支持的隧道操作");
}

void TunnelBookTest::refused()
{
    QFETCH(bool, signedIn);
    QFETCH(TunnelUpdate, update);
    QFETCH(QString, message);
    BookFixture fixture(signedIn ? BookFixture::Start::SignedIn : BookFixture::Start::SignedOut);
    // Taken before the request, so the comparison at the end covers all that toJson writes,
    // whichever account it belongs to.
    const QByteArray before = fixture.state.toJson();

    const Result<TunnelUpdate> result = fixture.book.apply(update);
    QVERIFY(!result);
    QCOMPARE(result.error(), message);
    // A refusal leaves no trace.
    QCOMPARE(fixture.effects, QStringList());
    QCOMPARE(fixture.state.toJson(), before);
}

// An empty error column marks a row that must be accepted.
void TunnelBookTest::authorise_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("error");

    QTest::newRow("ipv4") << true << 1 << QStringLiteral("203.0.113.7") << QString();
    // Tunnel 2 is off, so this row also shows that a tunnel need not be enabled for an address to
    // be authorised.
    QTest::newRow("ipv6") << true << 2 << QStringLiteral("2001:db8::1") << QString();
    // What inet_aton would take, but nobody means as an address.
    QTest::newRow("short ipv4") << true << 1 << QStringLiteral("1.2.3") << QStringLiteral("IP 地址无效");
    QTest::newRow("leading zero") << true << 1 << QStringLiteral("010.1.1.1")
                                  << QStringLiteral("IP 地址无效");
    QTest::newRow("bad ipv6") << true << 1 << QStringLiteral("2001:db8::g") << QStringLiteral("IP 地址无效");
    QTest::newRow("host name") << true << 1 << QStringLiteral("example.com") << QStringLiteral("IP 地址无效");
    // The address is one accepted above, which leaves the id as the only reason to refuse.
    QTest::newRow("unknown tunnel") << true << 42 << QStringLiteral("203.0.113.7")
                                    << QStringLiteral("隧道不存在: 42");
    QTest::newRow("signed out") << false << 1 << QStringLiteral("203.0.113.7") << QStringLiteral("请先登录");
}

void TunnelBookTest::authorise()
{
    QFETCH(bool, signedIn);
    QFETCH(int, id);
    QFETCH(QString, ip);
    QFETCH(QString, error);
    BookFixture fixture(signedIn ? BookFixture::Start::SignedIn : BookFixture::Start::SignedOut);
    const QByteArray before = fixture.state.toJson();
    TunnelAuthRequest authorisation;
    authorisation.set_id(id);
    authorisation.set_ip(ip.toStdString());

    const Result<void> result = fixture.book.authorise(authorisation);
    QCOMPARE(result.error(), error);
    // Success and an empty error text have to go together; checking just one would let a silent
    // refusal through.
    QCOMPARE(result.ok(), error.isEmpty());
    // Only written down: the state does not change.
    const QString name = id == 1 ? QStringLiteral("web") : QStringLiteral("ssh");
    QCOMPARE(fixture.effects,
        error.isEmpty()
            ? QStringList { QStringLiteral("log Authorised %1 for tunnel %2 (%3)").arg(ip).arg(id).arg(name) }
            : QStringList());
    QCOMPARE(fixture.state.toJson(), before);
}

// Deletes the highest id on purpose. With 3 gone, the stored ids are 1 and 2, and taking the
// highest plus one would give 3 again; the counter gives 4 and then stands at 5.
void TunnelBookTest::idsAreNeverUsedTwice()
{
    BookFixture fixture;
    const auto add = [&] {
        const Result<TunnelUpdate> added
            = fixture.book.apply(tunnelRequest(TunnelUpdate::Add, makeTunnel(0, "new", false, Tunnel::IDLE)));
        // A refused add becomes -1, which matches no expected id, so it shows up as a failed
        // comparison.
        return added ? added->tunnel().id() : -1;
    };
    const int first = add();
    QCOMPARE(first, 3);
    Tunnel gone;
    gone.set_id(first);
    QVERIFY(fixture.book.apply(tunnelRequest(TunnelUpdate::Delete, gone)));
    QCOMPARE(add(), 4);
    QCOMPARE(fixture.state.nextTunnelId, 5);
}

void TunnelBookTest::processesFollowTheAccount()
{
    BookFixture fixture;
    fixture.book.startEnabled();
    // Tunnel 2 is off and is left alone. Starting causes no save and no announcement by itself.
    QCOMPARE(fixture.effects, QStringList { "run 1" });

    fixture.effects.clear();
    // A run state is announced and kept in the tunnel but not saved: no "save" appears below.
    fixture.book.setRunState(2, Tunnel::STARTED);
    fixture.book.setRunState(42, Tunnel::RUNNING); // deleted meanwhile: nobody to tell
    QCOMPARE(fixture.effects, QStringList { "announce Update 2 STARTED" });
    QCOMPARE(fixture.stored(2)->state(), Tunnel::STARTED);

    // Every process ends; only the tunnels that ran are announced.
    fixture.effects.clear();
    // Puts tunnel 2 back to idle so that tunnel 1 is the only one running when stopAll is called;
    // the announcement this causes is then cleared away.
    fixture.book.setRunState(2, Tunnel::IDLE);
    fixture.effects.clear();
    fixture.book.stopAll();
    // The extra parentheses keep the commas of the list from being read as separate macro
    // arguments.
    QCOMPARE(fixture.effects, (QStringList { "forget 1", "announce Update 1 IDLE", "forget 2" }));
    QCOMPARE(fixture.stored(1)->state(), Tunnel::IDLE);
}

// Signs out by emptying signedIn alone, while the tunnels stay in the state under account 7. That
// way the test can tell "not shown" from "removed".
void TunnelBookTest::signedOutHoldsNothing()
{
    BookFixture fixture;
    fixture.signedIn.reset();
    QVERIFY(fixture.book.tunnels().empty());
    const std::vector<TunnelUpdate> list = fixture.book.listMessages();
    QCOMPARE(list.size(), 1u);
    // With nobody signed in the list is not empty: it still holds the one message that clears.
    QCOMPARE(list.front().action(), TunnelUpdate::Clear_);
    fixture.book.startEnabled();
    fixture.book.stopAll();
    // Tunnel 1 exists in the state, so this call could do harm; the RUNNING check at the end shows
    // that neither it nor stopAll touched the tunnel.
    fixture.book.setRunState(1, Tunnel::CRASHED);
    QCOMPARE(fixture.effects, QStringList());

    // The account's tunnels are kept for its next sign-in.
    fixture.signedIn = account;
    // Three messages: the Clear_ and one for each of the two tunnels.
    QCOMPARE(fixture.book.listMessages().size(), 3u);
    QCOMPARE(fixture.stored(1)->state(), Tunnel::RUNNING);
}

// Supplies a main without a GUI application. The moc include after it is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TunnelBookTest)
#include "tst_tunnelbook.moc"
