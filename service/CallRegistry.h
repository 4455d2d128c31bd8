#pragma once

#include <grpcpp/support/status.h>

#include <memory>
#include <mutex>
#include <vector>

// Something a gRPC call is waiting on that the service must be able to end
// on its own: a unary call not yet answered, or an open stream.
class OpenCall {
public:
    virtual ~OpenCall() = default;
    // Ends the call with status unless it has already ended. Any thread.
    virtual void close(const grpc::Status &status) = 0;
};

// Every call still open, so that stopping the service can end them all before
// the gRPC server shuts down (the server waits for each call to finish, and a
// call waiting for our event loop would otherwise hold it up). Thread-safe.
class CallRegistry {
public:
    // Registers a call; returns false once the registry is closed, in which
    // case the caller must end the call itself.
    bool admit(const std::shared_ptr<OpenCall> &call);
    // Refuses new calls and closes every open one with status.
    void closeAll(const grpc::Status &status);

private:
    std::mutex m_mutex;
    std::vector<std::weak_ptr<OpenCall>> m_calls;
    bool m_closed = false;
};
