// The client against a small server on a real socket: every method, streams,
// failures, and teardown while calls are in flight.
#include "MinimalVelmuxServer.h"
#include "RpcCall.h"
#include "VelmuxServiceAsyncClient.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

namespace {

// The longest a test polls for a result, in milliseconds. It is not passed to the calls, whose own
// limits are separate.
constexpr int callTimeoutMs = 5000;

// result() rethrows the error stored in a failed future; nullopt means success. It blocks on an
// unfinished future, which would stop the main thread's event loop, so tests wait for isFinished
// first.
template<class T> std::optional<RpcError> errorOf(QFuture<T> future)
{
    try {
        (void)future.result();
    } catch (const RpcError &error) {
        return error;
    }
    return std::nullopt;
}

// Records everything a stream reports.
template<class Message> struct StreamRecorder {
    std::vector<Message> messages;
    // Needed besides error, which is empty both after a normal end and before any end.
    bool ended = false;
    std::optional<RpcError> error;

    auto onMessage()
    {
        // The callbacks keep a pointer to the recorder, so it has to outlive the stream. Tests
        // declare the recorder first, which makes the stream go first at the end of the scope.
        return [this](const Message &message) { messages.push_back(message); };
    }
    auto onEnd()
    {
        return [this](const std::optional<RpcError> &result) {
            ended = true;
            error = result;
        };
    }
};

} // namespace

class TestClient : public QObject {
    Q_OBJECT

private:
    // Directly below /tmp to keep the path short: a Unix socket path has room for 107 bytes, and a
    // configured temporary directory could use up much of that.
    QTemporaryDir m_dir { QStringLiteral("/tmp/orvane-client-XXXXXX") };
    QString m_socket;
    std::unique_ptr<MinimalVelmuxServer> m_server;

    VelmuxServiceAsyncClient openClient(const QString &path)
    {
        QString error;
        auto client = VelmuxServiceAsyncClient::open(path, &error);
        if (!client)
            qFatal("open failed: %s", qPrintable(error));
        return *client;
    }

private Q_SLOTS:
    void init()
    {
        m_socket = m_dir.filePath(QStringLiteral("l.sock"));
        // A new server per test starts with an empty call list and the default log length. The
        // path is reused, which works because cleanup has ended the previous server.
        m_server = std::make_unique<MinimalVelmuxServer>(m_socket.toStdString());
    }

    void cleanup() { m_server.reset(); }

    void unaryMethodsRoundTrip()
    {
        const auto client = openClient(m_socket);
        LoginRequest login;
        login.set_token("  key  ");
        ReloadNodesRequest reload;
        reload.set_force(true);
        ServiceConfig config;
        config.set_update_interval(-1);
        TunnelUpdate update;
        update.set_action(TunnelUpdate::Edit);
        update.mutable_tunnel()->set_name("web");
        TunnelAuthRequest auth;
        auth.set_id(4);
        auth.set_ip("1.2.3.4");
        const Empty empty;

        // These calls are all under way together. Shutdown takes the server about 3 seconds, which
        // fits both its own 10-second limit and the 5-second poll.
        const QList<QFuture<Empty>> empties = {
            client.login(login),
            client.logout(empty),
            client.reloadNodes(reload),
            client.reloadTunnels(empty),
            client.updateConfig(config),
            client.confirmUpdate(empty),
            client.authTunnel(auth),
            client.clearLog(empty),
            client.openCWD(empty),
            client.shutdown(empty, { std::chrono::seconds(10) }),
        };
        auto checked = client.checkUpdate(empty);
        auto changed = client.updateTunnel(update);

        // The QTRY macros run the event loop while they wait, so results delivered through it can
        // arrive.
        for (const auto &future : empties) {
            QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), callTimeoutMs);
            QVERIFY(!errorOf(future));
        }
        QTRY_VERIFY_WITH_TIMEOUT(checked.isFinished() && changed.isFinished(), callTimeoutMs);
        QCOMPARE(checked.result().status(), SoftwareUpdate::Ready);
        QCOMPARE(checked.result().service_version(), "9.9.9");
        QCOMPARE(changed.result().action(), TunnelUpdate::Edit);
        QCOMPARE(changed.result().tunnel().name(), "web");

        auto calls = m_server->calls();
        // The calls ran concurrently, so their order of arrival is not fixed. The expected list
        // has to stay in byte order, such as ReloadNodes before ReloadTunnels.
        std::sort(calls.begin(), calls.end());
        const std::vector<std::string> expected = {
            "AuthTunnel:4@1.2.3.4",
            "CheckUpdate",
            "ClearLog",
            "ConfirmUpdate",
            "Login:  key  ",
            "Logout",
            "OpenCWD",
            "ReloadNodes:force",
            "ReloadTunnels",
            "Shutdown",
            "UpdateConfig:-1",
            "UpdateTunnel:web",
        };
        QCOMPARE(calls, expected);
    }

    void serviceErrorsCarryCodeAndMessage()
    {
        const auto client = openClient(m_socket);
        LoginRequest login;
        login.set_token("wrong");
        auto future = client.login(login);
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), callTimeoutMs);
        const auto error = errorOf(future);
        QVERIFY(error);
        // 2 is the number of gRPC's UNKNOWN, the code the server returns for this token.
        QCOMPARE(error->code(), 2);
        QCOMPARE(error->message(), QStringLiteral("访问密钥无效"));
    }

    void streamsDeliverInOrderThenEnd()
    {
        m_server->logLines = 20000; // more than the client buffers before pausing
        const auto client = openClient(m_socket);
        StreamRecorder<Log> logs;
        StreamRecorder<StateUpdate> states;
        auto logStream = client.streamLog(Empty(), logs.onMessage(), logs.onEnd());
        auto stateStream = client.streamUpdate(Empty(), states.onMessage(), states.onEnd());

        // This 20000 is a time in milliseconds and only happens to equal the number of lines.
        QTRY_VERIFY_WITH_TIMEOUT(logs.ended && states.ended, 20000);
        QVERIFY(!logs.error);
        QCOMPARE(logs.messages.size(), std::size_t(20000));
        // The server numbers the lines from 0, so a lost, repeated or swapped line shows up as a
        // mismatch at its index.
        for (std::size_t i = 0; i < logs.messages.size(); ++i)
            QCOMPARE(logs.messages[i].time(), qint64(i));
        QCOMPARE(states.messages.size(), std::size_t(1));
        // The server fills in just the user, and the absent config must be told apart from one
        // with default values.
        QVERIFY(states.messages.front().has_user());
        QVERIFY(!states.messages.front().has_config());
        QVERIFY(!logStream->isRunning());
    }

    void streamFailureCarriesStatus()
    {
        const auto client = openClient(m_socket);
        StreamRecorder<StatsUpdate> stats;
        auto stream = client.streamStats(Empty(), stats.onMessage(), stats.onEnd());
        QTRY_VERIFY_WITH_TIMEOUT(stats.ended, callTimeoutMs);
        QCOMPARE(stats.messages.size(), std::size_t(1));
        QCOMPARE(stats.messages.front().tunnels().at(7).total_ul(), 42);
        QVERIFY(stats.error);
        QCOMPARE(stats.error->code(), 2);
        QCOMPARE(stats.error->message(), QStringLiteral("stats broke"));
    }

    void cancelledStreamReportsNothingMore()
    {
        const auto client = openClient(m_socket);
        StreamRecorder<TunnelUpdate> tunnels;
        auto stream = client.streamTunnels(Empty(), tunnels.onMessage(), tunnels.onEnd());
        // Waiting for the first message makes sure the stream is open when it is cancelled.
        QTRY_COMPARE_WITH_TIMEOUT(tunnels.messages.size(), std::size_t(1), callTimeoutMs);
        QCOMPARE(tunnels.messages.front().action(), TunnelUpdate::Clear_);
        stream->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(!stream->isRunning(), callTimeoutMs);
        // A stream cancelled by its owner stops without calling onEnd, unlike one ended by the
        // server or by closing the channel.
        QVERIFY(!tunnels.ended);
    }

    void oversizedReplyFails()
    {
        const auto client = openClient(m_socket);
        TunnelUpdate update;
        update.mutable_tunnel()->set_name("huge");
        auto future = client.updateTunnel(update);
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), callTimeoutMs);
        const auto error = errorOf(future);
        QVERIFY(error);
        // The server sends its 5 MiB reply successfully; the error arises on the receiving side,
        // whose message limit is lower.
        QCOMPARE(error->code(), int(grpc::StatusCode::RESOURCE_EXHAUSTED));
    }

    void timeLimitIsHonoured()
    {
        const auto client = openClient(m_socket);
        QElapsedTimer timer;
        timer.start();
        auto future = client.shutdown(Empty(), { std::chrono::milliseconds(200) });
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), callTimeoutMs);
        const auto error = errorOf(future);
        QVERIFY(error);
        QCOMPARE(error->code(), int(grpc::StatusCode::DEADLINE_EXCEEDED));
        // The server would answer after about 3 seconds, so ending before 2.5 shows that the 200
        // ms limit stopped the call.
        QVERIFY2(timer.elapsed() < 2500, qPrintable(QString::number(timer.elapsed())));
    }

    void missingSocketFailsWithinASecond()
    {
        // Opening succeeds although nothing listens at the path; the failure appears with the
        // first call.
        const auto client = openClient(m_dir.filePath(QStringLiteral("absent.sock")));
        QElapsedTimer timer;
        timer.start();
        StreamRecorder<StateUpdate> states;
        auto stream = client.streamUpdate(Empty(), states.onMessage(), states.onEnd());
        QTRY_VERIFY_WITH_TIMEOUT(states.ended, callTimeoutMs);
        QVERIFY(timer.elapsed() < 1500);
        QVERIFY(states.error);
        QCOMPARE(states.error->code(), int(grpc::StatusCode::UNAVAILABLE));
    }

    // A peer that accepts and never speaks HTTP/2 would hold a call for gRPC's
    // 20-second connect timeout; ours gives up after about a second, having
    // tried one connection only.
    void silentPeerFailsAfterAboutASecond()
    {
        QLocalServer silent;
        silent.setSocketOptions(QLocalServer::UserAccessOption);
        const QString path = m_dir.filePath(QStringLiteral("silent.sock"));
        QVERIFY(silent.listen(path));
        int accepted = 0;
        std::vector<QLocalSocket *> held;
        connect(&silent, &QLocalServer::newConnection, this, [&] {
            // Takes what is pending in a loop, as several connections may be waiting. The sockets
            // stay open and unanswered, being children of the server object.
            while (auto *socket = silent.nextPendingConnection()) {
                ++accepted;
                held.push_back(socket);
            }
        });

        const auto client = openClient(path);
        QElapsedTimer timer;
        timer.start();
        auto future = client.checkUpdate(Empty());
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), callTimeoutMs);
        const qint64 elapsed = timer.elapsed();
        const auto error = errorOf(future);
        QVERIFY(error);
        QCOMPARE(error->code(), int(grpc::StatusCode::UNAVAILABLE));
        // The lower bound matters too: failing at once would mean the peer was never given its
        // second.
        QVERIFY2(elapsed >= 900 && elapsed < 2000, qPrintable(QString::number(elapsed)));
        // Leaves time for a late second attempt to show up in the count.
        QTest::qWait(300);
        QCOMPARE(accepted, 1);
    }

    void closedChannelFailsCallsInsteadOfHanging()
    {
        const auto client = openClient(m_socket);
        StreamRecorder<TunnelUpdate> tunnels;
        auto stream = client.streamTunnels(Empty(), tunnels.onMessage(), tunnels.onEnd());
        QTRY_COMPARE_WITH_TIMEOUT(tunnels.messages.size(), std::size_t(1), callTimeoutMs);

        // The open stream has to learn of this through onEnd with CANCELLED, and a call made
        // afterwards has to finish with UNAVAILABLE; neither may stay pending.
        client.close();
        QTRY_VERIFY_WITH_TIMEOUT(tunnels.ended, callTimeoutMs);
        QVERIFY(tunnels.error);
        QCOMPARE(tunnels.error->code(), int(grpc::StatusCode::CANCELLED));

        auto late = client.logout(Empty());
        QTRY_VERIFY_WITH_TIMEOUT(late.isFinished(), callTimeoutMs);
        const auto error = errorOf(late);
        QVERIFY(error);
        QCOMPARE(error->code(), int(grpc::StatusCode::UNAVAILABLE));
    }

    // Run under the sanitizer build: contexts and channels must die on the
    // main thread whatever state their calls are in.
    void droppingCallsInFlightIsSafe()
    {
        m_server->logLines = 5000;
        // The two conditions below repeat every six rounds: round 0 drops the log stream without
        // waiting, 1 waits and keeps it, 3 does neither, 4 does both. Thirty rounds go through
        // this five times.
        for (int round = 0; round < 30; ++round) {
            // Optional, so that the client can be destroyed while its streams still exist.
            std::optional<VelmuxServiceAsyncClient> client = openClient(m_socket);
            int ended = 0;
            // The counter is captured by reference and declared before the streams, so it is still
            // there when they are destroyed.
            auto countEnd = [&ended](const std::optional<RpcError> &) { ++ended; };
            auto logs = client->streamLog(
                Empty(), [](const Log &) {}, countEnd);
            auto tunnels = client->streamTunnels(
                Empty(), [](const TunnelUpdate &) {}, countEnd);
            auto pending = client->checkUpdate(Empty());
            if (round % 3 == 1)
                QTest::qWait(5);
            if (round % 2 == 0)
                logs.reset(); // cancel one stream before the channel goes
            client.reset(); // last client: the channel tears down
            tunnels.reset();
            // The call may have succeeded or failed by now; what counts is that its future does
            // not stay unfinished.
            QTRY_VERIFY_WITH_TIMEOUT(pending.isFinished(), callTimeoutMs);
        }
    }

    // A channel torn down while gRPC still finishes its calls hands them
    // over to be freed later on the main thread, instead of waiting there.
    void idleActionRunsOnTheMainThreadAfterTheLastRelease()
    {
        InFlightCalls calls;
        calls.add();
        // Two calls, so the first release leaves one outstanding and must not trigger the action.
        calls.add();
        QThread *ranOn = nullptr;
        calls.whenIdle([&ranOn] { ranOn = QThread::currentThread(); });
        std::thread([&calls] {
            calls.release();
            calls.release();
        }).join();
        // join makes the thread's writes visible here, and the event loop has not run since, so a
        // queued action cannot have happened yet. The poll below lets it run.
        QVERIFY(!ranOn); // a queued step, not on the releasing thread
        QTRY_COMPARE(ranOn, QCoreApplication::instance()->thread());

        bool immediate = false;
        // With no calls outstanding the action runs inside whenIdle itself, without waiting for
        // the event loop.
        calls.whenIdle([&immediate] { immediate = true; });
        QVERIFY(immediate);
    }

    void socketPathWithUriCharacters_data()
    {
        QTest::addColumn<QString>("directory");
        // In a URI "#" starts a fragment and "?" a query, so unescaped they would cut the path
        // short; "100%25" would be decoded to "100%".
        QTest::newRow("#") << QStringLiteral("a#b");
        QTest::newRow("?") << QStringLiteral("a?b");
        QTest::newRow("%") << QStringLiteral("100%25");
        QTest::newRow("space and non-ASCII") << QStringLiteral("my 隧道");
    }

    void socketPathWithUriCharacters()
    {
        QFETCH(QString, directory);
        QVERIFY(QDir(m_dir.path()).mkdir(directory));
        const QString path = m_dir.filePath(directory + QStringLiteral("/l.sock"));
        MinimalVelmuxServer server(QFile::encodeName(path).toStdString());
        // If client and server garbled the path in the same way they would still meet, so the call
        // alone would not prove that the right path is used.
        QVERIFY2(QFileInfo::exists(path), "the server listens at the path itself");
        const auto client = openClient(path);
        const auto reply = client.reloadTunnels(Empty());
        QTRY_VERIFY_WITH_TIMEOUT(reply.isFinished(), callTimeoutMs);
        const auto error = errorOf(reply);
        QVERIFY2(!error, error ? qPrintable(error->description()) : "");
    }

    void tooLongSocketPathIsAnError()
    {
        QString error;
        // 5 + 120 + 7 = 132 characters, above the 107 that fit a socket address beside its
        // terminating zero. open itself has to refuse it, before a call is made.
        const QString path
            = QStringLiteral("/tmp/") + QString(120, QLatin1Char('x')) + QStringLiteral("/l.sock");
        QVERIFY(!VelmuxServiceAsyncClient::open(path, &error));
        QVERIFY2(error.contains(QStringLiteral("at most 107")), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestClient)
#include "tst_client.moc"
