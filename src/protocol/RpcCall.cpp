#include "RpcCall.h"

#include "ServiceChannel.h"

#include <QCoreApplication>

void InFlightCalls::add()
{
    std::lock_guard lock(m_mutex);
    ++m_count;
}

void InFlightCalls::release()
{
    std::lock_guard lock(m_mutex);
    if (--m_count == 0)
        m_idle.notify_all();
}

bool InFlightCalls::waitUntilIdle(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_idle.wait_for(lock, timeout, [this] { return m_count == 0; });
}

RpcCall::RpcCall(ServiceChannel *owner, std::shared_ptr<InFlightCalls> inFlight)
    : m_owner(owner)
    , m_inFlight(std::move(inFlight))
{
}

void RpcCall::launch()
{
    m_launched = true;
    m_inFlight->add();
    start();
}

void RpcCall::cancel()
{
    m_cancelled = true;
    if (m_launched)
        m_context.TryCancel();
}

void RpcCall::postToMain(std::function<void()> work)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [owner = m_owner, work = std::move(work)] {
            if (owner)
                work();
        },
        Qt::QueuedConnection);
}

void RpcCall::finishFromGrpc(grpc::Status status)
{
    // Once the outcome is posted the main thread may complete and delete this
    // call at any moment, so nothing of it is touched after posting.
    auto inFlight = m_inFlight;
    m_grpcFinished.store(true);
    postToMain([this, status = std::move(status)] { m_owner->finishCall(this, status); });
    inFlight->release();
}
