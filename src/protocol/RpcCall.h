#pragma once

#include "RpcError.h"

#include <grpcpp/client_context.h>
#include <grpcpp/support/status.h>

#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class ServiceChannel;

// Counts calls whose gRPC side has not finished yet, so a channel being torn
// down can keep them until gRPC no longer touches any of them, without ever
// waiting for that on the main thread.
class InFlightCalls {
public:
    void add();
    // Any thread. The last release hands the idle action to the main thread.
    void release();
    // Runs done on the main thread once no call is in flight: at once when
    // none is, otherwise as a queued step after the last release. done is
    // destroyed on the main thread too, so it may own what gRPC was using.
    void whenIdle(std::function<void()> done);

private:
    std::mutex m_mutex;
    int m_count = 0;
    std::function<void()> m_whenIdle;
};

// One call in flight. Owned by its ServiceChannel and only created, started,
// completed and destroyed on the Qt main thread; gRPC threads merely post the
// outcome back. The ClientContext therefore dies on the main thread, which
// gRPC 1.51 needs (releasing it on a callback thread corrupts its memory).
class RpcCall {
public:
    virtual ~RpcCall() = default;
    RpcCall(const RpcCall &) = delete;
    RpcCall &operator=(const RpcCall &) = delete;

    // Issues the call once the channel is ready.
    void launch();
    // Final outcome, on the main thread, exactly once.
    virtual void complete(const grpc::Status &status) = 0;
    // Cancels the call; its completion still follows.
    virtual void cancel();
    bool isCancelled() const { return m_cancelled; }

    grpc::ClientContext &context() { return m_context; }
    QPointer<ServiceChannel> owner() const { return m_owner; }
    // True when gRPC holds no reference to this call any more.
    bool releasedByGrpc() const { return !m_launched || m_grpcFinished.load(); }

protected:
    RpcCall(ServiceChannel *owner, std::shared_ptr<InFlightCalls> inFlight);

    virtual void start() = 0;

    // Runs work on the main thread later, unless the owning channel is gone
    // by then (it has then completed and deleted this call itself).
    void postToMain(std::function<void()> work);

    // Called on a gRPC thread when gRPC is done with the call. Hands the
    // status to the main thread; must be the last thing the thread does with
    // this object.
    void finishFromGrpc(grpc::Status status);

private:
    grpc::ClientContext m_context;
    QPointer<ServiceChannel> m_owner;
    std::shared_ptr<InFlightCalls> m_inFlight;
    bool m_launched = false;
    bool m_cancelled = false;
    std::atomic<bool> m_grpcFinished { false };
};
