/*
 * Relays datagrams between the tunnel's port and the local service, with one connected socket per
 * visitor held in m_mappings. A visitor's first datagram creates the mapping and is parked until
 * that socket is connected; later ones are written straight through, and answers leave by the
 * tunnel's port. A timer sweeps out idle mappings. Everything runs from socket and timer signals
 * on one event loop, so the map needs no lock.
 */
#include "UdpForwarder.h"

#include <QNetworkDatagram>

#include <algorithm>
#include <utility>

UdpForwarder::UdpForwarder(ForwardRule rule, const ForwardLimits &limits,
    std::shared_ptr<TunnelTraffic> traffic, ForwardReport report, QObject *parent)
    : QObject(parent)
    , m_rule(std::move(rule))
    , m_limits(limits)
    , m_traffic(std::move(traffic))
    , m_report(std::move(report))
{
    m_clock.start();
    connect(&m_socket, &QUdpSocket::readyRead, this, &UdpForwarder::readVisitors);
    // Sweeping at a quarter of the idle time closes a mapping at most about that much late: a
    // limit of 1000 ms is checked every 250 ms. The 50 ms floor keeps a very short limit from
    // making the timer spin.
    m_sweep.setInterval(
        std::max<std::chrono::milliseconds>(m_limits.udpIdle / 4, std::chrono::milliseconds(50)));
    connect(&m_sweep, &QTimer::timeout, this, &UdpForwarder::expire);
}

UdpForwarder::~UdpForwarder()
{
    // The traffic figures are shared and can outlive this object, so mappings still open are taken
    // off the count here; the byte totals stay.
    m_traffic->connections -= static_cast<int>(m_mappings.size());
}

bool UdpForwarder::bind(QAbstractSocket::SocketError *error, QString *errorText)
{
    // Not shared: on Linux a UDP port bound with address reuse by two
    // sockets splits the datagrams between them, and a tunnel whose port
    // is taken must fail to start instead.
    if (!m_socket.bind(m_rule.address, m_rule.port, QAbstractSocket::DontShareAddress)) {
        *error = m_socket.error();
        *errorText = m_socket.errorString();
        return false;
    }
    m_sweep.start();
    return true;
}

void UdpForwarder::readVisitors()
{
    for (int taken = 0; taken < datagramsPerTurn && m_socket.hasPendingDatagrams(); ++taken) {
        const QNetworkDatagram datagram = m_socket.receiveDatagram();
        if (!datagram.isValid())
            break;
        Mapping *mapping
            = mappingFor({ datagram.senderAddress(), static_cast<quint16>(datagram.senderPort()) });
        // The datagram has already been taken off the socket, so skipping it drops it and visitors
        // with a mapping are still served.
        if (!mapping)
            continue;
        // A new mapping starts with lastActive at 0; without this stamp the next sweep could take
        // it for long idle.
        mapping->lastActive = m_clock.elapsed();
        QUdpSocket &target = *mapping->socket;
        if (target.state() != QAbstractSocket::ConnectedState) {
            // With 16 datagrams parked, further ones are dropped until the socket connects, which
            // bounds the memory a visitor can take up.
            if (mapping->waiting.size() < waitingDatagrams)
                mapping->waiting.append(datagram.data());
            continue;
        }
        if (target.write(datagram.data()) == datagram.data().size())
            m_traffic->fromVisitors += datagram.data().size();
    }
}

// Finds the visitor's mapping or creates one, and returns null when the limit is reached. The
// lookup comes before the limit check, so a full map turns away newcomers but not known visitors.
// The pointer stays good until the entry is erased, because unordered_map does not move its
// elements when it grows.
UdpForwarder::Mapping *UdpForwarder::mappingFor(const Visitor &visitor)
{
    const auto found = m_mappings.find(visitor);
    if (found != m_mappings.end())
        return &found->second;
    const QString name = visitor.address.toString() + QLatin1Char(':') + QString::number(visitor.port);
    if (std::cmp_greater_equal(m_mappings.size(), m_limits.connections)) {
        m_report(Log::Debug, "proxy.go:512",
            QStringLiteral("[%1] too many udp peers (%2), dropped a datagram from [%3]")
                .arg(m_rule.name)
                .arg(m_limits.connections)
                .arg(name));
        return nullptr;
    }
    Mapping &mapping = m_mappings[visitor];
    mapping.socket = std::make_unique<QUdpSocket>();
    QUdpSocket *target = mapping.socket.get();
    connect(target, &QUdpSocket::connected, this, [this, visitor, target] {
        Mapping &connected = m_mappings.at(visitor);
        // Taking the list out leaves the mapping's own list empty, so parked datagrams are written
        // once, in order of arrival.
        for (const QByteArray &data : std::exchange(connected.waiting, {})) {
            if (target->write(data) == data.size())
                m_traffic->fromVisitors += data.size();
        }
    });
    connect(target, &QUdpSocket::readyRead, this, [this, visitor] { readTarget(visitor); });
    // A local service that is not listening answers with ICMP, which the
    // next read or write on the connected socket reports; once per visitor
    // is enough to tell why nothing comes back.
    connect(target, &QUdpSocket::errorOccurred, this, [this, visitor, target] {
        Mapping &failed = m_mappings.at(visitor);
        // The flag lives as long as the mapping, so a visitor who returns after expiring can be
        // reported again.
        if (std::exchange(failed.errorReported, true))
            return;
        m_report(Log::Warn, "proxy.go:540",
            QStringLiteral("[%1] udp to local service [%2] error: %3")
                .arg(m_rule.name, m_rule.target(), target->errorString()));
    });
    ++m_traffic->connections;
    m_report(Log::Info, "proxy.go:505", QStringLiteral("[%1] new udp peer [%2]").arg(m_rule.name, name));
    // Connecting comes last, when the entry is in the map and the handlers that look it up are
    // attached, so no signal is missed.
    target->connectToHost(m_rule.targetHost, m_rule.targetPort);
    return &mapping;
}

void UdpForwarder::readTarget(const Visitor &visitor)
{
    Mapping &mapping = m_mappings.at(visitor);
    QUdpSocket &target = *mapping.socket;
    for (int taken = 0; taken < datagramsPerTurn && target.hasPendingDatagrams(); ++taken) {
        const QNetworkDatagram datagram = target.receiveDatagram();
        if (!datagram.isValid())
            break;
        mapping.lastActive = m_clock.elapsed();
        // Sent from the tunnel's socket, not the visitor's own, so that the answer comes from the
        // address and port the visitor wrote to.
        if (m_socket.writeDatagram(datagram.data(), visitor.address, visitor.port) == datagram.data().size())
            m_traffic->toVisitors += datagram.data().size();
    }
}

void UdpForwarder::expire()
{
    const qint64 now = m_clock.elapsed();
    std::erase_if(m_mappings, [&](const auto &entry) {
        // A mapping idle for exactly the limit is closed: with a limit of 60000 ms, one idle for
        // 59999 stays and one at 60000 goes. Erasing the entry also destroys its socket and any
        // parked datagrams.
        if (now - entry.second.lastActive < m_limits.udpIdle.count())
            return false;
        --m_traffic->connections;
        m_report(Log::Debug, "proxy.go:560",
            QStringLiteral("[%1] udp peer [%2:%3] idle, closed")
                .arg(m_rule.name, entry.first.address.toString())
                .arg(entry.first.port));
        return true;
    });
}
