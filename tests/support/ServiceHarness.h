#pragma once

#include "ServiceCore.h"
#include "VelmuxServiceAsyncClient.h"

#include <QFuture>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

// Waits (running the event loop) for a call and returns its reply or error.
template<class Reply> std::variant<Reply, RpcError> await(QFuture<Reply> future)
{
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 10000))
        return RpcError(-1, QStringLiteral("the call did not finish"));
    try {
        return future.result();
    } catch (const RpcError &error) {
        return error;
    }
}

template<class Reply> bool succeeded(const std::variant<Reply, RpcError> &result)
{
    return std::holds_alternative<Reply>(result);
}

// Opens one stream and records everything it delivers.
template<class Message> class StreamRecorder {
public:
    explicit StreamRecorder(const VelmuxServiceAsyncClient &client)
    {
        auto onMessage = [this](const Message &message) { messages.push_back(message); };
        auto onEnd = [this](const std::optional<RpcError> &error) { end = error; };
        if constexpr (std::is_same_v<Message, StateUpdate>)
            m_stream = client.streamUpdate(Empty(), onMessage, onEnd);
        else if constexpr (std::is_same_v<Message, Log>)
            m_stream = client.streamLog(Empty(), onMessage, onEnd);
        else if constexpr (std::is_same_v<Message, TunnelUpdate>)
            m_stream = client.streamTunnels(Empty(), onMessage, onEnd);
        else
            m_stream = client.streamStats(Empty(), onMessage, onEnd);
    }
    StreamRecorder(const StreamRecorder &) = delete;
    StreamRecorder &operator=(const StreamRecorder &) = delete;

    std::vector<Message> messages;
    std::optional<std::optional<RpcError>> end; // set once the stream ended

    bool waitForCount(std::size_t count, int timeoutMs = 10000)
    {
        return QTest::qWaitFor([&] { return messages.size() >= count; }, timeoutMs);
    }
    template<class Predicate> bool waitForMessage(Predicate predicate, int timeoutMs = 10000)
    {
        return QTest::qWaitFor(
            [&] { return std::any_of(messages.begin(), messages.end(), predicate); }, timeoutMs);
    }
    bool waitForEnd(int timeoutMs = 10000)
    {
        return QTest::qWaitFor([&] { return end.has_value(); }, timeoutMs);
    }

private:
    VelmuxServiceAsyncClient::Stream<Message> m_stream;
};

// A service core in its own temporary container and state directory, with
// fast simulated processes and recorded diagnostics and opened directories.
// The container's name holds characters that mean something in a URI, which
// both ends must still find the socket under.
class ServiceHarness {
public:
    ServiceHarness()
        : m_container(QStringLiteral("/tmp/vsc-XXXXXX"))
        , m_state(QStringLiteral("/tmp/vss-XXXXXX"))
    {
    }

    static constexpr const char *accessKey = "test-access-key";
    static constexpr const char *containerName = "/group #1?%";

    ServiceOptions options()
    {
        ServiceOptions options;
        options.stateDir = m_state.path() + QStringLiteral("/state");
        options.container = m_container.path() + QString::fromLatin1(containerName);
        options.serviceVersion = QStringLiteral("9.8.7");
        options.frpcVersion = QStringLiteral("0.1.2");
        options.demoAccessKey = QString::fromLatin1(accessKey);
        options.providerHost = QStringLiteral("provider.example");
        options.providerDocsHost = QStringLiteral("docs.provider.example");
        options.providerDomain = QStringLiteral("provider.example");
        options.providerPort = 0; // never a fixed port: tests run in parallel
        options.simulationStep = std::chrono::milliseconds(20);
        options.nodeAddress = nodeAddress;
        options.openDirectory = [this](const QString &dir, const FolderOpener::Done &done) {
            openedDirectories << dir;
            done(openError);
        };
        options.diagnostics = [this](const QString &line) { diagnostics << line; };
        return options;
    }

    // Starts a core; returns it only when it started.
    ServiceCore *start(ServiceOptions options)
    {
        core = std::make_unique<ServiceCore>(std::move(options));
        if (core->start() != ServiceCore::StartResult::Started)
            return nullptr;
        return core.get();
    }
    ServiceCore *start() { return start(options()); }

    // Starts a core with the demo account signed in, the set-up of every
    // test about what a signed-in service does; returns it only when both
    // worked. A test about signing in itself, or what it sets off, starts
    // signed out and watches.
    ServiceCore *startSignedIn(ServiceOptions options)
    {
        ServiceCore *started = start(std::move(options));
        return started && login(client()) ? started : nullptr;
    }
    ServiceCore *startSignedIn() { return startSignedIn(options()); }

    VelmuxServiceAsyncClient client() const
    {
        QString error;
        auto client = VelmuxServiceAsyncClient::open(socketPath(), &error);
        return *client;
    }

    QString socketPath() const
    {
        return m_container.path() + QString::fromLatin1(containerName)
            + QStringLiteral("/Library/Caches/l.sock");
    }
    QString stateDir() const { return m_state.path() + QStringLiteral("/state"); }

    // Demo nodes of their own, so the demo tunnels' ports never meet those
    // of a test running beside this one: 127.x.y.z from the process id and
    // a count of the harnesses in this process.
    static QHostAddress nextNodeAddress()
    {
        static int harnesses = 0;
        const quint32 process = static_cast<quint32>(QCoreApplication::applicationPid()) % 0xff00 + 0x100;
        const quint32 last = 4 * (harnesses++ % 60) + 10;
        return QHostAddress((127u << 24) | (process << 8) | last);
    }

    // Logs the demo account in and waits for the answer.
    bool login(const VelmuxServiceAsyncClient &client) const
    {
        LoginRequest request;
        request.set_token(accessKey);
        return succeeded(await(client.login(request)));
    }

    // Where node 1 listens; node n is n - 1 further.
    const QHostAddress nodeAddress = nextNodeAddress();
    QStringList diagnostics;
    QStringList openedDirectories;
    QString openError; // empty: the folder opens

private:
    QTemporaryDir m_container;
    QTemporaryDir m_state;

public:
    // Last, so it stops while the directories and records still exist.
    std::unique_ptr<ServiceCore> core;
};
