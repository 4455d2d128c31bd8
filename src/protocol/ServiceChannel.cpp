/*
 * Owns the calls made over one channel from submission to completion. submit() stores a call and
 * parks it until the channel is ready; onReadiness() then launches it or fails it, and
 * finishCall() removes it and delivers its outcome. State is changed on the main thread without
 * locks, and failures found here are queued, so submit() itself never completes a call.
 */
#include "ServiceChannel.h"

#include "ChannelReadiness.h"
#include "ChannelSettings.h"
#include "ServiceSocket.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

namespace {

const grpc::Status closedStatus(grpc::StatusCode::UNAVAILABLE, "The connection to the service is closed");
const grpc::Status notReadyStatus(grpc::StatusCode::UNAVAILABLE, "Cannot connect to the service socket");

} // namespace

std::shared_ptr<ServiceChannel> ServiceChannel::open(const QString &socketPath, QString *error)
{
    const std::string target = ServiceSocket::grpcTarget(socketPath, error);
    if (target.empty())
        return nullptr;
    auto channel
        = grpc::CreateCustomChannel(target, grpc::InsecureChannelCredentials(), ChannelSettings::arguments());
    return std::shared_ptr<ServiceChannel>(new ServiceChannel(std::move(channel)));
}

ServiceChannel::ServiceChannel(std::shared_ptr<grpc::Channel> channel)
    : m_channel(std::move(channel))
    , m_stub(VelmuxService::NewStub(m_channel))
    , m_inFlight(std::make_shared<InFlightCalls>())
{
}

ServiceChannel::~ServiceChannel()
{
    const grpc::Status destroyed(grpc::StatusCode::CANCELLED, "The connection to the service was dropped");
    for (auto &[raw, call] : m_calls) {
        // Calls are completed here directly, because outcomes still queued for this object are
        // dropped once it is gone.
        call->cancel();
        call->complete(destroyed);
    }
    // gRPC may still be finishing cancelled calls on its threads. They, their
    // contexts, the stub and the channel stay alive until it is done, and
    // then die on the main thread (which gRPC needs); the main thread itself
    // never waits for it.
    struct Retired {
        // Members are destroyed in reverse order: the calls go first, then the stub, and the
        // channel last.
        std::shared_ptr<grpc::Channel> channel;
        std::unique_ptr<VelmuxService::Stub> stub;
        std::vector<std::unique_ptr<RpcCall>> calls;
    };
    auto retired = std::make_shared<Retired>();
    retired->channel = std::move(m_channel);
    retired->stub = std::move(m_stub);
    for (auto &[raw, call] : m_calls)
        retired->calls.push_back(std::move(call));
    m_calls.clear();
    // The empty action matters for what it captures: it holds the retired objects until the last
    // call is released.
    m_inFlight->whenIdle([retired = std::move(retired)] {});
}

void ServiceChannel::submit(std::unique_ptr<RpcCall> call)
{
    RpcCall *raw = call.get();
    m_calls.emplace(raw, std::move(call));
    if (m_closed) {
        failLater(raw, closedStatus);
        return;
    }
    // Parked before the state check, since onReadiness() works through this list.
    m_waitingForReady.push_back(raw);
    // Passing false only looks at the state; connecting is started by the readiness watch.
    if (m_channel->GetState(false) == GRPC_CHANNEL_READY)
        onReadiness(true);
    else
        watchReadiness();
}

void ServiceChannel::watchReadiness()
{
    // Waiting calls share one watch and its limit: a call that joins 600 ms into a 1000 ms watch
    // waits at most about 400 ms more.
    if (m_watching)
        return;
    m_watching = true;
    ChannelReadiness::instance().waitForReady(
        m_channel, ChannelSettings::readyWait, this, [this](bool ready) {
            m_watching = false;
            onReadiness(ready);
        });
}

void ServiceChannel::onReadiness(bool ready)
{
    // The list is emptied before the loop, so calls parked meanwhile collect in a fresh one.
    const auto waiting = std::exchange(m_waitingForReady, {});
    for (RpcCall *call : waiting) {
        // Closing is checked first because close() also marks calls as cancelled; those still
        // parked then end as UNAVAILABLE, not CANCELLED.
        if (m_closed)
            failLater(call, closedStatus);
        else if (call->isCancelled())
            failLater(call, grpc::Status::CANCELLED);
        else if (ready)
            call->launch();
        else
            failLater(call, notReadyStatus);
    }
}

void ServiceChannel::failLater(RpcCall *call, const grpc::Status &status)
{
    QMetaObject::invokeMethod(
        this, [this, call, status] { finishCall(call, status); }, Qt::QueuedConnection);
}

void ServiceChannel::close()
{
    if (m_closed)
        return;
    m_closed = true;
    // Calls stay in the map until their outcome arrives; cancelling does not remove them.
    for (auto &[raw, call] : m_calls)
        call->cancel();
}

void ServiceChannel::finishCall(RpcCall *call, const grpc::Status &status)
{
    const auto found = m_calls.find(call);
    // The call has already been completed, so a second outcome is ignored.
    if (found == m_calls.end())
        return;
    // Take the call out first: completing it may run user code that submits
    // new calls or drops the last client of this channel.
    std::unique_ptr<RpcCall> owned = std::move(found->second);
    m_calls.erase(found);
    owned->complete(status);
}
