#pragma once

#include "ForwardReport.h"
#include "ForwardRule.h"
#include "TunnelTraffic.h"

#include <QTcpServer>

#include <memory>

class TcpRelay;

// A TCP tunnel's listening end on its node's address: every visitor it
// accepts is relayed to the local service (a TcpRelay each), at most
// ForwardLimits::connections at once; one more is turned away at once.
// Deleting it closes the listener and every connection.
class TcpForwarder : public QTcpServer {
    Q_OBJECT

public:
    TcpForwarder(ForwardRule rule, const ForwardLimits &limits, std::shared_ptr<TunnelTraffic> traffic,
        ForwardReport report, QObject *parent = nullptr);
    ~TcpForwarder() override;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void relayFinished(TcpRelay *relay, const QString &visitor, const QString &error);

    const ForwardRule m_rule;
    const int m_maxConnections;
    const std::shared_ptr<TunnelTraffic> m_traffic;
    const ForwardReport m_report;
    int m_open = 0;
};
