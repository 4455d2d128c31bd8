#pragma once

#include "ConnectionTarget.h"

#include <QObject>
#include <QPointer>

class ServiceConnection;

// Keeps a connection to the service for the life of the launcher: run one
// connection, and when it ends write what ended it, empty the mirrored state,
// pause 100 ms and start over.
class ConnectLoop : public QObject {
    Q_OBJECT

public:
    ConnectLoop(ConnectionTarget &target, QString socketPath, QObject *parent = nullptr);

    void start();

private:
    void connectOnce();
    void onConnectionFinished(const std::optional<RpcError> &error);

    ConnectionTarget &m_target;
    const QString m_socketPath;
    QPointer<ServiceConnection> m_connection;
};
