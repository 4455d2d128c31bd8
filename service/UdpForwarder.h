#pragma once

#include "ForwardReport.h"
#include "ForwardRule.h"
#include "TunnelTraffic.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QUdpSocket>

#include <memory>
#include <unordered_map>

// A UDP tunnel's end on its node's address. Each visitor (address and
// port) gets a socket of its own towards the local service, so the answers
// find their way back; that mapping ends after ForwardLimits::udpIdle
// without a datagram either way. At most ForwardLimits::connections
// visitors are mapped at once; datagrams of one more are dropped.
// The port is bound unshared: on Linux two sockets with address reuse would
// split the datagrams between them.
class UdpForwarder : public QObject {
    Q_OBJECT

public:
    // Datagrams taken from one socket per turn of the event loop, so a flood
    // cannot keep the thread from the other tunnels.
    static constexpr int datagramsPerTurn = 64;
    // Datagrams kept for a visitor whose socket is still being set up.
    static constexpr int waitingDatagrams = 16;

    UdpForwarder(ForwardRule rule, const ForwardLimits &limits, std::shared_ptr<TunnelTraffic> traffic,
        ForwardReport report, QObject *parent = nullptr);
    ~UdpForwarder() override;

    // Binds the tunnel's port, which no other socket may share.
    bool bind(QAbstractSocket::SocketError *error, QString *errorText);

private:
    struct Visitor {
        QHostAddress address;
        quint16 port = 0;
        friend bool operator==(const Visitor &, const Visitor &) = default;
    };
    struct VisitorHash {
        size_t operator()(const Visitor &visitor) const
        {
            return qHashMulti(0, visitor.address, visitor.port);
        }
    };
    struct Mapping {
        std::unique_ptr<QUdpSocket> socket; // towards the local service
        QList<QByteArray> waiting; // until that socket is connected
        qint64 lastActive = 0; // on m_clock
        bool errorReported = false;
    };

    void readVisitors();
    Mapping *mappingFor(const Visitor &visitor);
    void readTarget(const Visitor &visitor);
    void expire();

    const ForwardRule m_rule;
    const ForwardLimits m_limits;
    const std::shared_ptr<TunnelTraffic> m_traffic;
    const ForwardReport m_report;
    QUdpSocket m_socket;
    std::unordered_map<Visitor, Mapping, VisitorHash> m_mappings;
    QElapsedTimer m_clock;
    QTimer m_sweep;
};
