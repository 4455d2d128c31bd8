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
// The one turned away gets a warning line. The listen backlog is as large
// as the limit, so a burst of visitors waits in the kernel instead of having
// its connection attempts dropped and repeated a second later. A relay
// connects to local_ip:local_port, looking a name up first, within 10 s.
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
