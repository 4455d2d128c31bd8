#pragma once

#include "CallRegistry.h"
#include "Result.h"

#include <grpcpp/support/server_callback.h>

#include <QString>

#include <functional>
#include <memory>
#include <mutex>

// The answer side of one unary call. gRPC hands the call to us on its own
// thread; the service decides the answer later on its event loop, possibly
// after a delay (a login waits for the account check). The reply buffer
// belongs to gRPC and may only be written before Finish, so filling it and
// finishing happen together under one lock, exactly once.
class UnaryCallState final : public OpenCall {
public:
    explicit UnaryCallState(grpc::ServerUnaryReactor *reactor)
        : m_reactor(reactor)
    {
    }

    // Returns false when the call had already ended; fill is then not run.
    bool finish(const grpc::Status &status, const std::function<void()> &fill = {})
    {
        std::lock_guard lock(m_mutex);
        if (m_finished)
            return false;
        m_finished = true;
        if (fill && status.ok())
            fill();
        m_reactor->Finish(status);
        return true;
    }

    void close(const grpc::Status &status) override { finish(status); }

private:
    std::mutex m_mutex;
    grpc::ServerUnaryReactor *m_reactor;
    bool m_finished = false;
};

// A cheap copyable handle the service answers one call with.
template<class Reply> class UnaryResponder {
public:
    UnaryResponder(std::shared_ptr<UnaryCallState> state, Reply *reply)
        : m_state(std::move(state))
        , m_reply(reply)
    {
    }

    void reply(const Reply &reply = {}) const
    {
        m_state->finish(grpc::Status::OK, [&] { *m_reply = reply; });
    }
    void fail(const grpc::Status &status) const { m_state->finish(status); }
    // A refusal the launcher shows the user as it is: status 2 with the
    // message.
    void refuse(const QString &message) const
    {
        fail(grpc::Status(grpc::StatusCode::UNKNOWN, message.toStdString()));
    }
    // The value, or the refusal of a request that failed.
    void answer(const Result<Reply> &result) const
    {
        if (result)
            reply(*result);
        else
            refuse(result.error());
    }
    // For calls whose reply carries nothing.
    void answer(const Result<void> &result) const
    {
        if (result)
            reply();
        else
            refuse(result.error());
    }

private:
    std::shared_ptr<UnaryCallState> m_state;
    Reply *m_reply;
};
