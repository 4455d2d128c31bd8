/*
 * Runs one service connection after another, each started by connectOnce and followed by the next
 * through onConnectionFinished.
 */
#include "ConnectLoop.h"

#include "Diagnostic.h"
#include "ServiceConnection.h"

#include <QTimer>

namespace {
constexpr auto reconnectPause = std::chrono::milliseconds(100);
}

ConnectLoop::ConnectLoop(ConnectionTarget &target, QString socketPath, QObject *parent)
    : QObject(parent)
    , m_target(target)
    , m_socketPath(std::move(socketPath))
{
}

void ConnectLoop::start()
{
    connectOnce();
}

void ConnectLoop::connectOnce()
{
    m_connection
        = new ServiceConnection(m_target, m_socketPath, ServiceConnection::defaultFirstMessageLimit, this);
    connect(m_connection, &ServiceConnection::finished, this, &ConnectLoop::onConnectionFinished);
    m_connection->start();
}

void ConnectLoop::onConnectionFinished(const std::optional<RpcError> &error)
{
    if (error)
        diagnostic(QStringLiteral("Service connection ended: ") + error->description());
    // Deleted later rather than here, because this slot may be running inside the connection's own
    // finished signal.
    m_connection->deleteLater();
    m_target.resetServiceMirrors();
    // The pause keeps a connection that fails at once from turning the loop into a busy one.
    QTimer::singleShot(reconnectPause, this, &ConnectLoop::connectOnce);
}
