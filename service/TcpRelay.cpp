/*
 * Carries bytes both ways between a visitor's socket and a target it first has to reach.
 * Connecting goes through an optional name lookup and a non-blocking connect, all under one
 * deadline, and then two flows are set up over the same pair of sockets. In each flow pull()
 * reads, push() writes what it can, and settle() decides which notifier is on and whether the flow
 * is over. Any failure ends both flows through finish(), which reports once; the sockets stay open
 * until the destructor.
 */
#include "TcpRelay.h"

#include <QHostInfo>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// An interrupted call counts as one that must wait: the notifier fires again while the socket is
// ready, so nothing is lost by returning to the event loop.
bool wouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

// Small writes (a keystroke, a game's tick) go out at once rather than
// waiting to be joined with later ones.
void sendPromptly(int socket)
{
    const int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

} // namespace

TcpRelay::TcpRelay(int visitor, const QString &host, quint16 port, TunnelTraffic &traffic, QObject *parent)
    : QObject(parent)
    , m_visitor(visitor)
    , m_port(port)
    , m_traffic(traffic)
{
    ::fcntl(m_visitor, F_SETFL, ::fcntl(m_visitor, F_GETFL) | O_NONBLOCK);
    sendPromptly(m_visitor);
    // One deadline covers both the name lookup and the connect; startRelaying() stops it, so an
    // established connection may stay idle for any time.
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(connectTimeout);
    connect(&m_deadline, &QTimer::timeout, this, [this] { fail(QStringLiteral("i/o timeout")); });
    m_deadline.start();
    // From the event loop: a connection that fails at once is reported
    // through the signals, which nobody is connected to yet.
    QTimer::singleShot(0, this, [this, host] {
        const QHostAddress address(host);
        // A host that is not a literal address gives a null QHostAddress and has to be looked up.
        if (!address.isNull()) {
            connectTo(address);
            return;
        }
        QHostInfo::lookupHost(host, this, [this](const QHostInfo &info) {
            if (info.addresses().isEmpty())
                fail(info.errorString());
            else
                connectTo(info.addresses().constFirst());
        });
    });
}

TcpRelay::~TcpRelay()
{
    // Notifiers go before their sockets are closed.
    for (QSocketNotifier *notifier : { m_connecting, m_toTarget.readable, m_toTarget.writable,
             m_toVisitor.readable, m_toVisitor.writable })
        delete notifier;
    ::close(m_visitor);
    // Still -1 when the relay ended before a target socket was made, for instance after a failed
    // lookup.
    if (m_target >= 0)
        ::close(m_target);
}

void TcpRelay::connectTo(const QHostAddress &address)
{
    sockaddr_storage storage {};
    socklen_t length = 0;
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto *in6 = reinterpret_cast<sockaddr_in6 *>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(m_port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&in6->sin6_addr, &bytes, sizeof bytes);
        in6->sin6_scope_id = address.scopeId().toUInt();
        length = sizeof(sockaddr_in6);
    } else {
        auto *in4 = reinterpret_cast<sockaddr_in *>(&storage);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(m_port);
        // toIPv4Address() returns host byte order, hence htonl; the IPv6 bytes above are already
        // in network order and are copied as they are.
        in4->sin_addr.s_addr = htonl(address.toIPv4Address());
        length = sizeof(sockaddr_in);
    }
    m_target = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_target < 0) {
        fail(errorText(errno));
        return;
    }
    sendPromptly(m_target);
    if (::connect(m_target, reinterpret_cast<const sockaddr *>(&storage), length) == 0) {
        startRelaying();
        return;
    }
    if (errno != EINPROGRESS) {
        fail(errorText(errno));
        return;
    }
    // The socket turns writable when the attempt ends, whether it succeeded or failed; SO_ERROR
    // then tells which.
    m_connecting = new QSocketNotifier(m_target, QSocketNotifier::Write, this);
    connect(m_connecting, &QSocketNotifier::activated, this, &TcpRelay::checkConnected);
}

void TcpRelay::checkConnected()
{
    int error = 0;
    socklen_t length = sizeof error;
    ::getsockopt(m_target, SOL_SOCKET, SO_ERROR, &error, &length);
    // Not deleted here, in its own signal.
    m_connecting->setEnabled(false);
    m_connecting->deleteLater();
    // Cleared so that finish() and the destructor do not touch a notifier already due for
    // deletion.
    m_connecting = nullptr;
    if (error != 0)
        fail(errorText(error));
    else
        startRelaying();
}

void TcpRelay::startRelaying()
{
    m_deadline.stop();
    const auto makeFlow = [this](Flow &flow, int from, int to, std::atomic<qint64> &counter) {
        flow.from = from;
        flow.to = to;
        flow.counter = &counter;
        flow.readable = new QSocketNotifier(from, QSocketNotifier::Read, this);
        flow.writable = new QSocketNotifier(to, QSocketNotifier::Write, this);
        // A socket with buffer space is writable nearly all the time, so this notifier would keep
        // the event loop spinning if it were on with nothing pending.
        flow.writable->setEnabled(false);
        // Capturing the flow by reference is sound because both flows are members and the relay is
        // the connection's context.
        connect(flow.readable, &QSocketNotifier::activated, this, [this, &flow] { pull(flow); });
        connect(flow.writable, &QSocketNotifier::activated, this, [this, &flow] {
            // Taken out first, because push() stores a new remainder only if there is one; the old
            // bytes left in place would be sent again.
            const QByteArray pending = std::exchange(flow.pending, {});
            push(flow, pending.constData(), pending.size());
        });
    };
    makeFlow(m_toTarget, m_visitor, m_target, m_traffic.fromVisitors);
    makeFlow(m_toVisitor, m_target, m_visitor, m_traffic.toVisitors);
}

// At most readsPerTurn reads per turn of the event loop, so a busy
// connection cannot keep the thread from its other connections; fewer when
// the other side stops taking what is read.
void TcpRelay::pull(Flow &flow)
{
    // Shared by all relays on this thread, so push() must send or copy the bytes before it
    // returns.
    static thread_local char chunk[chunkSize];
    // Four reads of 256 KiB make at most 1 MiB per turn. push() can change each of the other
    // conditions except ended, so they are tested before every read.
    for (int reads = 0; reads < readsPerTurn && !m_finished && flow.pending.isEmpty() && !flow.ended;
         ++reads) {
        const ssize_t got = ::recv(flow.from, chunk, sizeof chunk, 0);
        if (got < 0) {
            if (!wouldBlock(errno))
                finish(errorText(errno));
            return;
        }
        if (got == 0) {
            // Nothing is pending here, by the loop's condition, so settle() can pass the end on at
            // once.
            flow.ended = true;
            settle(flow);
            return;
        }
        push(flow, chunk, got);
    }
}

// Writes what the socket takes now and keeps the rest for its next turn.
void TcpRelay::push(Flow &flow, const char *data, qsizetype size)
{
    // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE and by
    // default end the process.
    const ssize_t sent = ::send(flow.to, data, size, MSG_NOSIGNAL);
    if (sent < 0 && !wouldBlock(errno)) {
        finish(errorText(errno));
        return;
    }
    const qsizetype taken = std::max<ssize_t>(sent, 0);
    flow.written += taken;
    *flow.counter += taken;
    // If 262144 bytes were read and 100000 taken, the remaining 162144 are copied here. A send
    // that would block counts as 0 taken, so the whole chunk is kept.
    if (taken < size)
        flow.pending = QByteArray(data + taken, size - taken);
    settle(flow);
}

void TcpRelay::settle(Flow &flow)
{
    if (m_finished)
        return;
    if (flow.ended && flow.pending.isEmpty() && !flow.shutDown) {
        ::shutdown(flow.to, SHUT_WR);
        flow.shutDown = true;
    }
    // Reading and writing take turns: bytes waiting turn reading off and writing on. Once the flow
    // has ended and drained, both are off.
    flow.readable->setEnabled(!flow.ended && flow.pending.isEmpty());
    flow.writable->setEnabled(!flow.pending.isEmpty());
    if (m_toTarget.shutDown && m_toVisitor.shutDown)
        finish({});
}

void TcpRelay::fail(const QString &error)
{
    // Keeps targetFailed() from being emitted after finished().
    if (m_finished)
        return;
    Q_EMIT targetFailed(error);
    finish(error);
}

void TcpRelay::finish(const QString &error)
{
    if (m_finished)
        return;
    // Set before the signal, so a nested call or a notifier event still under way finds the relay
    // over.
    m_finished = true;
    m_deadline.stop();
    for (QSocketNotifier *notifier : { m_connecting, m_toTarget.readable, m_toTarget.writable,
             m_toVisitor.readable, m_toVisitor.writable }) {
        // Only switched off, since this may be running inside one of their own signals; the
        // destructor deletes them.
        if (notifier)
            notifier->setEnabled(false);
    }
    Q_EMIT finished(error);
}
