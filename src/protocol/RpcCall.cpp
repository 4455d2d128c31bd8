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
    std::function<void()> done;
    {
        std::lock_guard lock(m_mutex);
        if (--m_count == 0)
            done = std::exchange(m_whenIdle, nullptr);
    }
    if (!done)
        return;
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(done), Qt::QueuedConnection);
    else
        (void)new std::function<void()>(std::move(done)); // the process is ending; never free it here
}

void InFlightCalls::whenIdle(std::function<void()> done)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_count > 0) {
            m_whenIdle = std::move(done);
            return;
        }
    }
    done();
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
