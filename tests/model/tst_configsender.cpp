// The configuration sender on its own, with calls the test finishes by hand.

#include "ConfigSender.h"
#include "RpcError.h"

#include <QtTest>

#include <memory>
#include <vector>

namespace {

enum class Outcome { Ok, Fails, Cancelled };

ServiceConfig withLevel(const char *level)
{
    ServiceConfig config;
    config.set_frpc_log_level(level);
    return config;
}

// Every call the sender makes, each left running until the test ends it.
class Calls {
public:
    ConfigSender::Send send()
    {
        return [this](const ServiceConfig &config) {
            levels << QString::fromStdString(config.frpc_log_level());
            auto &call = m_calls.emplace_back(std::make_unique<QPromise<void>>());
            call->start();
            return call->future();
        };
    }

    void end(std::size_t index, Outcome outcome)
    {
        std::unique_ptr<QPromise<void>> &call = m_calls.at(index);
        if (outcome == Outcome::Fails)
            call->setException(RpcError(2, QStringLiteral("refused")));
        if (outcome == Outcome::Cancelled)
            call.reset(); // a promise dropped unfinished cancels its future
        else
            call->finish();
    }

    QStringList levels;

private:
    std::vector<std::unique_ptr<QPromise<void>>> m_calls;
};

// How a command's future ended, as the command runner would see it.
Outcome outcomeOf(QFuture<void> future)
{
    try {
        future.waitForFinished();
    } catch (const RpcError &) {
        return Outcome::Fails;
    }
    return future.isCanceled() ? Outcome::Cancelled : Outcome::Ok;
}

} // namespace

Q_DECLARE_METATYPE(Outcome)

class ConfigSenderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void oneCallAtATimeAndTheLastWins_data();
    void oneCallAtATimeAndTheLastWins();
};

void ConfigSenderTest::oneCallAtATimeAndTheLastWins_data()
{
    QTest::addColumn<Outcome>("firstCall");
    QTest::addColumn<Outcome>("secondCall");
    QTest::addColumn<Outcome>("lastChange"); // what the third change's command sees

    QTest::newRow("both calls go through") << Outcome::Ok << Outcome::Ok << Outcome::Ok;
    QTest::newRow("the running call fails") << Outcome::Fails << Outcome::Ok << Outcome::Ok;
    QTest::newRow("the call of the last change fails") << Outcome::Ok << Outcome::Fails << Outcome::Fails;
    QTest::newRow("the running call is cancelled") << Outcome::Cancelled << Outcome::Ok << Outcome::Ok;
    QTest::newRow("the call of the last change is cancelled")
        << Outcome::Ok << Outcome::Cancelled << Outcome::Cancelled;
}

void ConfigSenderTest::oneCallAtATimeAndTheLastWins()
{
    QFETCH(Outcome, firstCall);
    QFETCH(Outcome, secondCall);
    QFETCH(Outcome, lastChange);

    Calls calls;
    ConfigSender sender(calls.send());
    QFuture<void> first = sender.send(withLevel("trace"));
    QFuture<void> replaced = sender.send(withLevel("debug"));
    QFuture<void> last = sender.send(withLevel("info"));
    QCOMPARE(calls.levels, QStringList { "trace" });
    // Nothing of the replaced change is left to send, and the call that
    // carries it reports through the last change only: one alert per failure.
    QVERIFY(replaced.isFinished());
    QCOMPARE(outcomeOf(replaced), Outcome::Ok);
    QVERIFY(!last.isFinished());

    calls.end(0, firstCall);
    QTRY_COMPARE(calls.levels, QStringList({ "trace", "info" }));
    QCOMPARE(outcomeOf(first), firstCall);
    QVERIFY(!last.isFinished());

    calls.end(1, secondCall);
    QTRY_VERIFY(last.isFinished());
    QCOMPARE(outcomeOf(last), lastChange);

    // However the calls ended, the sender is not stuck: the next change goes out.
    QFuture<void> next = sender.send(withLevel("warn"));
    QTRY_COMPARE(calls.levels.size(), 3);
    QCOMPARE(calls.levels.last(), QStringLiteral("warn"));
    calls.end(2, Outcome::Ok);
    QTRY_VERIFY(next.isFinished());
    QCOMPARE(outcomeOf(next), Outcome::Ok);
}

QTEST_GUILESS_MAIN(ConfigSenderTest)
#include "tst_configsender.moc"
