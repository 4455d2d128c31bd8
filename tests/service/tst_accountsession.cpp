// Signing in and out without a socket: the answer to each sign-in, and what
// the session saves, logs, announces and starts or ends, in that order.

#include "AccountSession.h"

#include <QtTest>

#include <memory>

namespace {

constexpr const char *accessKey = "test-access-key";

// A session over a state of its own whose effects, and those of its tunnel
// book, are written down as words: "save", "<level> <line>", "user <status>",
// "all", "run <id>", "forget <id>". The provider answers after 1 ms.
struct SessionFixture {
    SessionFixture()
    {
        const auto note = [this](const QString &effect) { effects << effect; };
        book = std::make_unique<TunnelBook>(
            state, [this] { return session->account(); }, [](int) { return true; },
            TunnelBook::Effects {
                .save = [note] { note(QStringLiteral("save")); },
                .log = [note](const QString &line) { note(QStringLiteral("Info ") + line); },
                .announce = [](TunnelUpdate::Action, const Tunnel &) {},
                .run = [note](const Tunnel &tunnel) { note(QStringLiteral("run %1").arg(tunnel.id())); },
                .stop = [note](int id) { note(QStringLiteral("stop %1").arg(id)); },
                .forget = [note](int id) { note(QStringLiteral("forget %1").arg(id)); },
            });
        session = std::make_unique<AccountSession>(
            state, provider, *book, std::chrono::milliseconds(1), [this] { return running; },
            AccountSession::Effects {
                .save = [note] { note(QStringLiteral("save")); },
                .log =
                    [note](Log::Level level, const QString &line) {
                        note(QString::fromStdString(Log::Level_Name(level)) + QLatin1Char(' ') + line);
                    },
                .announceUser =
                    [note](const User &user) {
                        note(QStringLiteral("user ")
                            + QString::fromStdString(User::Status_Name(user.status())));
                    },
                .announceAll = [note] { note(QStringLiteral("all")); },
            });
    }

    // Signs in and waits for the answer: empty when accepted.
    std::optional<QString> logIn(const QString &key)
    {
        std::optional<QString> answer;
        session->logIn(key, [&answer](const Result<void> &outcome) { answer = outcome.error(); });
        if (!QTest::qWaitFor([&] { return answer.has_value(); }, 5000))
            return QStringLiteral("no answer");
        return answer;
    }

    ServiceState state = ServiceState::fresh();
    DemoProvider provider { QString::fromLatin1(accessKey), QStringLiteral("provider.example"),
        QHostAddress(QStringLiteral("127.77.0.1")) };
    bool running = true;
    QStringList effects;
    std::unique_ptr<TunnelBook> book;
    std::unique_ptr<AccountSession> session;
};

// The demo account's first sign-in after the key was checked: its three
// starting tunnels are made and saved, and the enabled ones (1 and 3) run.
const QStringList firstSignIn { "save", "save", "Info Signed in as demo", "all", "run 1", "run 3" };

} // namespace

class AccountSessionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void logIn_data();
    void logIn();
    void secondSignInWaitsForTheFirst();
    void signingInAgainSignsOutFirst();
    void answerAfterTheServiceStoppedIsDropped();
    void resumeSignsTheSavedAccountIn();
};

void AccountSessionTest::logIn_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("effects");
    const QStringList checking { "Info Signing in", "user Pending" };
    QTest::newRow("demo key") << QString::fromLatin1(accessKey) << QString() << checking + firstSignIn;
    QTest::newRow("blanks around the key")
        << QStringLiteral(" %1\n").arg(accessKey) << QString() << checking + firstSignIn;
    QTest::newRow("wrong key") << QStringLiteral("not-a-key") << QStringLiteral("登录失败: 访问密钥无效")
                               << checking
            + QStringList { "user NoLogin", "Warn Sign-in failed: the access key was not accepted" };
    // Refused before the provider is asked: nothing happens.
    QTest::newRow("empty") << QStringLiteral(" \t") << QStringLiteral("请输入访问密钥") << QStringList();
}

void AccountSessionTest::logIn()
{
    QFETCH(QString, key);
    QFETCH(QString, error);
    QFETCH(QStringList, effects);
    SessionFixture fixture;

    QCOMPARE(fixture.logIn(key), std::optional<QString>(error));
    QCOMPARE(fixture.effects, effects);
    QCOMPARE(fixture.session->signedIn(), error.isEmpty());
    QCOMPARE(fixture.session->user().status(), error.isEmpty() ? User::LoggedIn : User::NoLogin);
    QCOMPARE(fixture.state.account.has_value(), error.isEmpty());
    QCOMPARE(fixture.book->tunnels().size(), error.isEmpty() ? 3u : 0u);
    // The key is the provider's to check; it is never written down.
    QVERIFY(fixture.effects.filter(QString::fromLatin1(accessKey)).isEmpty());
    QVERIFY(!fixture.state.toJson().contains(accessKey));
}

void AccountSessionTest::secondSignInWaitsForTheFirst()
{
    SessionFixture fixture;
    std::optional<QString> first;
    fixture.session->logIn(
        QString::fromLatin1(accessKey), [&first](const Result<void> &outcome) { first = outcome.error(); });
    // Answered at once, while the first is still with the provider.
    QCOMPARE(fixture.logIn(QString::fromLatin1(accessKey)),
        std::optional<QString>(QStringLiteral("正在登录, 请稍候")));
    QVERIFY(!first);
    QVERIFY(QTest::qWaitFor([&] { return first.has_value(); }, 5000));
    QCOMPARE(*first, QString());
    QVERIFY(fixture.session->signedIn());
}

void AccountSessionTest::signingInAgainSignsOutFirst()
{
    SessionFixture fixture;
    QCOMPARE(fixture.logIn(QString::fromLatin1(accessKey)), std::optional<QString>(QString()));
    fixture.effects.clear();

    QCOMPARE(fixture.logIn(QString::fromLatin1(accessKey)), std::optional<QString>(QString()));
    // The account's tunnels are kept: the second sign-in makes none.
    QCOMPARE(fixture.effects,
        (QStringList { "forget 1", "forget 2", "forget 3", "save", "all", "Info Signed out",
            "Info Signing in", "user Pending", "save", "Info Signed in as demo", "all", "run 1", "run 3" }));
    QCOMPARE(fixture.book->tunnels().size(), 3u);

    fixture.effects.clear();
    fixture.session->logOut();
    QCOMPARE(fixture.effects,
        (QStringList { "forget 1", "forget 2", "forget 3", "save", "all", "Info Signed out" }));
    QVERIFY(!fixture.state.account);
    fixture.effects.clear();
    fixture.session->logOut();
    QCOMPARE(fixture.effects, QStringList());
}

void AccountSessionTest::answerAfterTheServiceStoppedIsDropped()
{
    SessionFixture fixture;
    bool answered = false;
    fixture.session->logIn(
        QString::fromLatin1(accessKey), [&answered](const Result<void> &) { answered = true; });
    fixture.running = false;
    QTest::qWait(20);
    QVERIFY(!answered);
    QCOMPARE(fixture.effects, (QStringList { "Info Signing in", "user Pending" }));
    QVERIFY(!fixture.state.account);
}

void AccountSessionTest::resumeSignsTheSavedAccountIn()
{
    SessionFixture fixture;
    fixture.session->resume();
    QCOMPARE(fixture.effects, QStringList());
    QVERIFY(!fixture.session->signedIn());

    // No key and no wait: the account was checked when it signed in.
    fixture.state.account = fixture.provider.accountForKey(QString::fromLatin1(accessKey));
    fixture.session->resume();
    QCOMPARE(fixture.effects, QStringList { "save" } + firstSignIn.mid(2));
    QVERIFY(fixture.session->signedIn());
    QCOMPARE(fixture.session->account(), fixture.state.account);
}

QTEST_GUILESS_MAIN(AccountSessionTest)
#include "tst_accountsession.moc"
