/*
 * Accepts a tunnel's visitors up to a limit and gives each one a relay that owns its socket from
 * then on. The number of open relays is kept twice, in m_open for this tunnel's limit and in the
 * shared traffic counters, and the two must change together. A relay is counted when it is created
 * and uncounted either when it reports its end or when the forwarder is destroyed.
 */
#include "TcpForwarder.h"

#include "TcpRelay.h"

#include <QTimer>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The visitor's address as frpc writes it, "127.0.0.1:54321".
QString peerOf(int descriptor)
{
    sockaddr_storage storage {};
    socklen_t length = sizeof storage;
    // This fails when the visitor has already gone; the address only serves the log, so a question
    // mark will do.
    if (::getpeername(descriptor, reinterpret_cast<sockaddr *>(&storage), &length) != 0)
        return QStringLiteral("?");
    QHostAddress address;
    address.setAddress(reinterpret_cast<const sockaddr *>(&storage));
    const quint16 port = storage.ss_family == AF_INET6
        ? ntohs(reinterpret_cast<const sockaddr_in6 *>(&storage)->sin6_port)
        : ntohs(reinterpret_cast<const sockaddr_in *>(&storage)->sin_port);
    // Brackets keep an IPv6 address apart from its port, as in [::1]:54321.
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
        ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
        : address.toString();
    return host + QLatin1Char(':') + QString::number(port);
}

} // namespace

TcpForwarder::TcpForwarder(ForwardRule rule, const ForwardLimits &limits,
    std::shared_ptr<TunnelTraffic> traffic, ForwardReport report, QObject *parent)
    : QTcpServer(parent)
    , m_rule(std::move(rule))
    , m_maxConnections(limits.connections)
    , m_traffic(std::move(traffic))
    , m_report(std::move(report))
{
    // A burst of as many visitors as the tunnel takes waits in the kernel
    // rather than having its connection attempts dropped (Qt's default
    // backlog is 50) and repeated a second later.
    setListenBacklogSize(m_maxConnections);
    // Out of descriptors, Qt stops accepting for good; try again a little
    // later, when some connections may have ended.
    connect(this, &QTcpServer::acceptError, this, [this] {
        m_report(Log::Error, "proxy.go:190",
            QStringLiteral("[%1] accept connection error: %2").arg(m_rule.name, errorString()));
        QTimer::singleShot(std::chrono::seconds(1), this, &QTcpServer::resumeAccepting);
    });
}

// Relays deleted with the server do not emit finished(), so relayFinished() never uncounts them.
// With three still open, the shared counter drops by three here.
TcpForwarder::~TcpForwarder()
{
    // The relays, children of this server, close with it.
    m_traffic->connections -= m_open;
}

void TcpForwarder::incomingConnection(qintptr descriptor)
{
    const int socket = static_cast<int>(descriptor);
    // Read before the limit is checked, because a refused visitor's socket is closed before its
    // address is logged.
    const QString visitor = peerOf(socket);
    // With a limit of 2, visitors are taken while m_open is 0 or 1, and the next is refused.
    if (m_open >= m_maxConnections) {
        ::close(socket);
        m_report(Log::Warn, "proxy.go:198",
            QStringLiteral("[%1] too many connections (%2), refused [%3]")
                .arg(m_rule.name)
                .arg(m_maxConnections)
                .arg(visitor));
        return;
    }
    ++m_open;
    ++m_traffic->connections;
    m_report(Log::Info, "proxy.go:204",
        QStringLiteral("[%1] new proxy connection [%2]").arg(m_rule.name, visitor));
    // The relay starts connecting from the event loop, so the signals connected below cannot be
    // missed.
    auto *relay = new TcpRelay(socket, m_rule.targetHost, m_rule.targetPort, *m_traffic, this);
    connect(relay, &TcpRelay::targetFailed, this, [this](const QString &error) {
        m_report(Log::Warn, "proxy.go:268",
            QStringLiteral("[%1] connect to local service [%2] error: dial tcp %2: %3")
                .arg(m_rule.name, m_rule.target(), error));
    });
    connect(relay, &TcpRelay::finished, this,
        [this, relay, visitor](const QString &error) { relayFinished(relay, visitor, error); });
}

void TcpForwarder::relayFinished(TcpRelay *relay, const QString &visitor, const QString &error)
{
    --m_open;
    --m_traffic->connections;
    QString text = QStringLiteral("[%1] connection closed [%2], %3 bytes in, %4 bytes out")
                       .arg(m_rule.name, visitor)
                       .arg(relay->fromVisitor())
                       .arg(relay->toVisitor());
    if (!error.isEmpty())
        text += QStringLiteral(": ") + error;
    m_report(Log::Debug, "proxy.go:221", text);
    // Not deleted directly: this runs inside the relay's own finished() signal, and its methods
    // still read members after the signal returns.
    relay->deleteLater();
}
