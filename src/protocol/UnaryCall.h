/*
 * Carries one request to gRPC and one reply back. start() lends gRPC pointers into this object
 * along with a callback, the callback passes the final status to finishFromGrpc(), and complete()
 * turns that status into the promise's result or exception.
 */
#pragma once

#include "RpcCall.h"

#include <QFuture>
#include <QPromise>

// A unary call whose reply resolves a QFuture on the main thread, or fails it
// with an RpcError.
template<class Request, class Reply> class UnaryCall final : public RpcCall {
public:
    using Done = std::function<void(grpc::Status)>;
    using Starter = std::function<void(grpc::ClientContext *, const Request *, Reply *, Done)>;

    UnaryCall(
        ServiceChannel *owner, std::shared_ptr<InFlightCalls> inFlight, Request request, Starter starter)
        : RpcCall(owner, std::move(inFlight))
        , m_request(std::move(request))
        , m_starter(std::move(starter))
    {
        m_promise.start();
    }

    QFuture<Reply> future() { return m_promise.future(); }

    void complete(const grpc::Status &status) override
    {
        if (status.ok())
            m_promise.addResult(m_reply);
        else
            m_promise.setException(RpcError::fromStatus(status));
        m_promise.finish();
    }

private:
    void start() override
    {
        m_starter(&context(), &m_request, &m_reply,
            [this](grpc::Status status) { finishFromGrpc(std::move(status)); });
    }

    // gRPC reads m_request and writes m_reply through plain pointers while the call runs, so this
    // object must outlive it.
    Request m_request;
    Reply m_reply;
    Starter m_starter;
    QPromise<Reply> m_promise;
};
