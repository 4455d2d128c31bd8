/*
 * Keeps the forwarders in a map used on a worker thread, and passes work both ways as queued
 * calls. Requests reach that thread through m_home in the order they are posted; reports and bind
 * outcomes return through this object's own event queue.
 */
#include "TunnelForwarding.h"

#include "TcpForwarder.h"
#include "UdpForwarder.h"

TunnelForwarding::TunnelForwarding(const ForwardLimits &limits, QObject *parent)
    : QObject(parent)
    , m_limits(limits)
    , m_home(new QObject)
{
    m_thread.setObjectName(QStringLiteral("tunnels"));
    // Qt refuses to move an object that has a parent, so m_home has none and is deleted when the
    // thread finishes.
    m_home->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_home, &QObject::deleteLater);
    m_thread.start();
}

TunnelForwarding::~TunnelForwarding()
{
    // Sockets and their notifiers are closed on the thread they belong to.
    onThread([this] {
        m_forwarders.clear();
        // Quitting from within the queue lets earlier requests run first; wait() then keeps the
        // members alive until this work is done.
        m_thread.quit();
    });
    m_thread.wait();
}

void TunnelForwarding::open(int id, const ForwardRule &rule, const std::shared_ptr<TunnelTraffic> &traffic,
    const ForwardReport &report, const Opened &opened)
{
    // Reports leave the thread at once: the service formats and filters them.
    ForwardReport toService = [this, report](Log::Level level, const char *location, const QString &text) {
        onServiceThread([report, level, location, text] { report(level, location, text); });
    };
    onThread([this, id, rule, traffic, toService, opened] {
        // The old forwarder goes first, as it may hold the very port the new one binds. If that
        // bind fails, the tunnel is left without an entry.
        m_forwarders.erase(id);
        std::optional<Failure> failure;
        if (rule.udp) {
            // Built inside the queued work so that its sockets belong to this thread.
            auto forwarder = std::make_unique<UdpForwarder>(rule, m_limits, traffic, toService);
            Failure bindFailure;
            if (forwarder->bind(&bindFailure.error, &bindFailure.text))
                m_forwarders[id] = std::move(forwarder);
            else
                failure = bindFailure;
        } else {
            auto forwarder = std::make_unique<TcpForwarder>(rule, m_limits, traffic, toService);
            if (forwarder->listen(rule.address, rule.port))
                m_forwarders[id] = std::move(forwarder);
            else
                failure = Failure { forwarder->serverError(), forwarder->errorString() };
        }
        onServiceThread([opened, failure] { opened(failure); });
    });
}

void TunnelForwarding::close(int id)
{
    onThread([this, id] { m_forwarders.erase(id); });
}

void TunnelForwarding::onThread(std::function<void()> work)
{
    QMetaObject::invokeMethod(m_home, std::move(work), Qt::QueuedConnection);
}

// Work handed back after this object is gone is dropped with it.
void TunnelForwarding::onServiceThread(std::function<void()> work)
{
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}
