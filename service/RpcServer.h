#pragma once

#include "CallRegistry.h"
#include "MethodFailures.h"
#include "Result.h"
#include "ServiceRequests.h"

#include <QObject>
#include <QString>

#include <grpcpp/server.h>

#include <memory>

class VelmuxRpcService;

// The gRPC server on the service's socket, handing each call to the
// service's requests on context's thread (VelmuxRpcService).
class RpcServer {
public:
    RpcServer(
        QObject *context, ServiceRequests *requests, const MethodFailures *failures, CallRegistry *registry);
    ~RpcServer();
    RpcServer(const RpcServer &) = delete;
    RpcServer &operator=(const RpcServer &) = delete;

    // Starts answering on the socket, which only this user may then reach.
    // A failure says why, in words for the service's diagnostics; shut down
    // what may have started.
    Result<void> listen(const QString &socketPath);
    // Waits up to two seconds for the calls under way: end them first, since
    // a call waiting for the service's event loop would hold this up.
    void shutdown();

private:
    QObject *m_context;
    ServiceRequests *m_requests;
    const MethodFailures *m_failures;
    CallRegistry *m_registry;
    std::unique_ptr<VelmuxRpcService> m_rpc;
    std::unique_ptr<grpc::Server> m_server;
};
