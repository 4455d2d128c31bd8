/*
 * Brings one connection up step by step and takes it down through a single exit. The streams open
 * in the order of StreamIndex: startStream passes every message to the target, and a stream's
 * first message makes onFirstMessage open the next one, or start the version check after the last.
 * m_phase tells the callbacks whether their event still matters, and failures, timeouts and a
 * dropped version check all arrive in end(). An object serves one connection, since no phase leads
 * back to Idle.
 */
#include "ServiceConnection.h"

#include <QLoggingCategory>

#include <grpcpp/support/status_code_enum.h>

// Off unless asked for (QT_LOGGING_RULES="orvane.connection.info=true"):
// lets a script or an installed-tree check see the launcher connect.
Q_LOGGING_CATEGORY(lcConnection, "orvane.connection", QtWarningMsg)

ServiceConnection::ServiceConnection(ConnectionTarget &target, QString socketPath,
    std::chrono::milliseconds firstMessageLimit, QObject *parent)
    : QObject(parent)
    , m_target(target)
    , m_socketPath(std::move(socketPath))
{
    m_firstMessageTimer.setSingleShot(true);
    m_firstMessageTimer.setInterval(firstMessageLimit);
    connect(&m_firstMessageTimer, &QTimer::timeout, this, [this, firstMessageLimit] {
        end(RpcError(grpc::StatusCode::DEADLINE_EXCEEDED,
                QStringLiteral("The service sent no first message within %1 ms")
                    .arg(firstMessageLimit.count())),
            false);
    });
}

ServiceConnection::~ServiceConnection()
{
    // Dropping the streams cancels them; closing stops anything still queued.
    m_streams = {};
    if (m_client)
        m_client->close();
}

void ServiceConnection::start()
{
    Q_ASSERT(m_phase == Phase::Idle);
    m_phase = Phase::Opening;
    QString error;
    m_client = VelmuxServiceAsyncClient::open(m_socketPath, &error);
    if (!m_client) {
        // Reported asynchronously, like every other end of a connection.
        QMetaObject::invokeMethod(
            this, [this, error] { end(RpcError(grpc::StatusCode::UNAVAILABLE, error), false); },
            Qt::QueuedConnection);
        return;
    }
    m_target.setRpc(m_client);
    openStream(UpdateStream);
}

template<class Message>
std::shared_ptr<void> ServiceConnection::startStream(int index,
    VelmuxServiceAsyncClient::Stream<Message> (VelmuxServiceAsyncClient::*open)(const Empty &,
        VelmuxServiceAsyncClient::MessageHandler<Message>, VelmuxServiceAsyncClient::EndHandler) const,
    void (ConnectionTarget::*apply)(const Message &))
{
    auto onMessage = [this, index, apply](const Message &message) {
        (m_target.*apply)(message);
        // The message is applied first, so a stream's snapshot is in the target before the next
        // stream opens. exchange returns the old flag, which is false just once per stream.
        if (!std::exchange(m_gotFirst[index], true))
            onFirstMessage(index);
    };
    auto onEnd = [this, index](const std::optional<RpcError> &error) { onStreamEnded(index, error); };
    // shared_ptr<void> lets streams of different message types share one array; it keeps the
    // concrete type's deleter, so resetting an entry still destroys the right object.
    return std::shared_ptr<ReplyStream<Message>>(((*m_client).*open)(m_rpcEmpty, onMessage, onEnd));
}

void ServiceConnection::openStream(int index)
{
    // Restarted for each stream, so the limit covers one wait and not the whole opening: at 5000
    // ms, four streams may take almost 20 seconds together.
    m_firstMessageTimer.start();
    switch (index) {
    case UpdateStream:
        m_streams[index] = startStream<StateUpdate>(
            index, &VelmuxServiceAsyncClient::streamUpdate, &ConnectionTarget::applyStateUpdate);
        break;
    case LogStream:
        m_streams[index]
            = startStream<Log>(index, &VelmuxServiceAsyncClient::streamLog, &ConnectionTarget::applyLog);
        break;
    case TunnelStream:
        m_streams[index] = startStream<TunnelUpdate>(
            index, &VelmuxServiceAsyncClient::streamTunnels, &ConnectionTarget::applyTunnelUpdate);
        break;
    case StatsStream:
        m_streams[index] = startStream<StatsUpdate>(
            index, &VelmuxServiceAsyncClient::streamStats, &ConnectionTarget::applyStatsUpdate);
        break;
    }
}

void ServiceConnection::onFirstMessage(int index)
{
    if (m_phase != Phase::Opening)
        return;
    m_firstMessageTimer.stop();
    if (index + 1 < StreamCount)
        openStream(index + 1);
    else
        checkVersions();
}

void ServiceConnection::onStreamEnded(int index, const std::optional<RpcError> &error)
{
    if (m_phase == Phase::Ended)
        return;
    if (!m_gotFirst[index]) {
        // Still opening: the stream gave no snapshot.
        end(error ? *error : RpcError(grpc::StatusCode::NOT_FOUND, QStringLiteral("Empty stream")), false);
        return;
    }
    // The stream had delivered its snapshot, so even a close without an error counts as a lost
    // connection. Before Up it is only noted, and the first reason is kept.
    const auto reason
        = error ? *error : RpcError(grpc::StatusCode::UNAVAILABLE, QStringLiteral("RPC stream closed"));
    if (m_phase == Phase::Up)
        end(reason, true);
    else if (!m_earlyEnd)
        m_earlyEnd = reason;
}

void ServiceConnection::checkVersions()
{
    m_phase = Phase::Checking;
    m_target.checkComponentVersions().then(this, [this](bool dropConnection) {
        if (m_phase != Phase::Checking)
            return;
        if (dropConnection)
            end(std::nullopt, false);
        else
            goUp();
    });
}

void ServiceConnection::goUp()
{
    m_phase = Phase::Up;
    qCInfo(lcConnection, "Connected to the service at %s", qPrintable(m_socketPath));
    m_target.setConnected(true);
    m_target.setConnectionError(true);
    // Played out after setConnected(true), so the target sees the connection come up and go down
    // again.
    if (m_earlyEnd)
        end(*m_earlyEnd, true);
}

void ServiceConnection::end(const std::optional<RpcError> &error, bool wasUp)
{
    if (m_phase == Phase::Ended)
        return;
    // Set before the cleanup: a stream end reported while the streams are dropped then returns
    // early, and finished() is emitted once.
    m_phase = Phase::Ended;
    m_firstMessageTimer.stop();
    m_streams = {};
    if (wasUp)
        m_target.setConnected(false);
    // Without a client, start() never reached setRpc, so there is nothing to take back.
    if (m_client) {
        m_target.setRpc(std::nullopt);
        m_client->close();
    }
    Q_EMIT finished(error);
}
