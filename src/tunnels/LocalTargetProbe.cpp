#include "LocalTargetProbe.h"

#include "TunnelModel.h"
#include "TunnelStore.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace {

bool forwardsToLocalTcp(const Tunnel &proto)
{
    static const QSet<QString> types { QStringLiteral("tcp"), QStringLiteral("http"), QStringLiteral("https"),
        QStringLiteral("stcp"), QStringLiteral("xtcp") };
    return types.contains(QString::fromStdString(proto.type()).toLower());
}

std::function<qint64()> steadyClock()
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return timer->elapsed(); };
}

} // namespace

LocalTargetProbe::LocalTargetProbe(
    const TunnelStore &store, Timing timing, std::function<qint64()> clock, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_timing(timing)
    , m_clock(clock ? std::move(clock) : steadyClock())
    , m_wakeUp(new QTimer(this))
{
    m_wakeUp->setSingleShot(true);
    // Never early: a try must not come before its tunnel's interval is over.
    m_wakeUp->setTimerType(Qt::PreciseTimer);
    connect(m_wakeUp, &QTimer::timeout, this, &LocalTargetProbe::pump);
    connect(&m_store, &TunnelStore::tunnelAppended, this, &LocalTargetProbe::follow);
    connect(&m_store, &TunnelStore::tunnelProtoChanged, this, &LocalTargetProbe::follow);
    connect(&m_store, &TunnelStore::tunnelsChanged, this, &LocalTargetProbe::forgetGone);
    for (TunnelModel *tunnel : m_store.tunnels())
        follow(tunnel);
}

LocalTargetProbe::~LocalTargetProbe() = default;

std::optional<LocalTargetProbe::Target> LocalTargetProbe::targetOf(const Tunnel &proto)
{
    if (!proto.enabled() || !forwardsToLocalTcp(proto) || proto.local_port() <= 0
        || proto.local_port() > 65535)
        return std::nullopt;
    const QString ip = QString::fromStdString(proto.local_ip()).trimmed();
    QHostAddress address;
    if (ip.compare(u"localhost", Qt::CaseInsensitive) == 0)
        address = QHostAddress(QHostAddress::LocalHost);
    else if (!address.setAddress(ip))
        return std::nullopt;
    return Target { address, quint16(proto.local_port()) };
}

void LocalTargetProbe::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    // Tries under way finish; no new ones start while inactive.
    if (m_active)
        pump();
    else
        m_wakeUp->stop();
}

void LocalTargetProbe::follow(TunnelModel *tunnel)
{
    const std::optional<Target> target = targetOf(tunnel->proto());
    auto found = m_entries.find(tunnel);
    if (!target) {
        if (found != m_entries.end())
            m_entries.erase(found);
        tunnel->setLocalTargetUnreachable(false);
        return;
    }
    if (found != m_entries.end() && found->target == *target)
        return; // the same target keeps its schedule and its last answer
    // A new target: what was known of the old one says nothing about it.
    tunnel->setLocalTargetUnreachable(false);
    Entry &entry = m_entries[tunnel];
    entry.target = *target;
    schedule(tunnel, entry, m_clock(), true);
    // In a step of its own: a snapshot brings thousands of tunnels at once.
    if (m_active)
        m_wakeUp->start(0);
}

void LocalTargetProbe::forgetGone()
{
    const QList<TunnelModel *> &tunnels = m_store.tunnels();
    const QSet<TunnelModel *> present(tunnels.begin(), tunnels.end());
    m_entries.removeIf([&present](const auto &entry) { return !present.contains(entry.key()); });
}

void LocalTargetProbe::schedule(TunnelModel *tunnel, Entry &entry, qint64 due, bool first)
{
    entry.due = due;
    entry.ticket = ++m_lastTicket;
    if (first)
        m_queue.push_front({ tunnel, entry.ticket });
    else
        m_queue.push_back({ tunnel, entry.ticket });
}

void LocalTargetProbe::pump()
{
    if (!m_active)
        return;
    const qint64 now = m_clock();
    while (!m_queue.empty()) {
        const Queued next = m_queue.front();
        const auto found = m_entries.constFind(next.tunnel);
        if (found == m_entries.cend() || found->ticket != next.ticket) {
            m_queue.pop_front(); // gone, or scheduled again since
            continue;
        }
        if (m_underWay >= m_timing.maximumAtOnce)
            return; // the next try to finish pumps again
        const qint64 allowed
            = std::max(found->due, m_lastStart < 0 ? now : m_lastStart + m_timing.spacing.count());
        if (allowed > now) {
            m_wakeUp->start(std::chrono::milliseconds(allowed - now));
            return;
        }
        m_queue.pop_front();
        m_lastStart = now;
        start(next.tunnel, *found);
    }
}

void LocalTargetProbe::start(TunnelModel *tunnel, const Entry &entry)
{
    ++m_underWay;
    auto *socket = new QTcpSocket(this);
    auto *limit = new QTimer(socket);
    limit->setSingleShot(true);
    // One outcome per try, the first of: connected, failed, out of time.
    // Closing the socket right away sends nothing to the service but the
    // connection's own opening and closing.
    const auto done
        = [this, socket, limit, tunnel, ticket = entry.ticket, started = m_clock()](bool answered) {
              limit->stop();
              socket->disconnect(this);
              socket->abort();
              socket->deleteLater();
              finish(tunnel, ticket, started, answered);
          };
    connect(limit, &QTimer::timeout, this, [done] { done(false); });
    connect(socket, &QTcpSocket::connected, this, [done] { done(true); });
    connect(socket, &QTcpSocket::errorOccurred, this, [done] { done(false); });
    limit->start(m_timing.timeout);
    Q_EMIT tryStarted(tunnel);
    socket->connectToHost(entry.target.address, entry.target.port);
}

void LocalTargetProbe::finish(TunnelModel *tunnel, quint64 ticket, qint64 started, bool answered)
{
    --m_underWay;
    const auto found = m_entries.find(tunnel);
    // The tunnel went, or its target changed, while the try ran.
    if (found != m_entries.end() && found->ticket == ticket) {
        tunnel->setLocalTargetUnreachable(!answered);
        schedule(tunnel, *found, started + m_timing.interval.count(), false);
        Q_EMIT tryFinished(tunnel, answered);
    }
    pump();
}
