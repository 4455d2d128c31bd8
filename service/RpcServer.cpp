/*
 * Runs a gRPC server on a socket path: listen() creates the service object, starts the server and
 * then restricts the socket, and shutdown() takes them down in reverse. The destructor calls
 * shutdown() too, so it must cope with a server that never started.
 */
#include "RpcServer.h"

#include "ServiceSocket.h"
#include "SocketGuard.h"
#include "VelmuxRpcService.h"

#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server_builder.h>

RpcServer::RpcServer(
    QObject *context, ServiceRequests *requests, const MethodFailures *failures, CallRegistry *registry)
    : m_context(context)
    , m_requests(requests)
    , m_failures(failures)
    , m_registry(registry)
{
}

RpcServer::~RpcServer()
{
    shutdown();
}

Result<void> RpcServer::listen(const QString &socketPath)
{
    m_rpc = std::make_unique<VelmuxRpcService>(m_context, m_requests, m_failures, m_registry);
    QString targetError;
    const std::string target = ServiceSocket::grpcTarget(socketPath, &targetError);
    if (target.empty())
        return Failure { targetError };
    grpc::ServerBuilder builder;
    builder.AddListeningPort(target, grpc::InsecureServerCredentials());
    builder.RegisterService(m_rpc.get());
    m_server = builder.BuildAndStart();
    if (!m_server)
        return Failure { QStringLiteral("Cannot listen on %1").arg(socketPath) };
    const QString restrictError = SocketGuard::restrict(socketPath);
    // The server is already running at this point; shutdown() or the destructor ends it.
    if (!restrictError.isEmpty())
        return Failure { restrictError };
    return {};
}

void RpcServer::shutdown()
{
    if (m_server) {
        m_server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(2));
        m_server->Wait();
        m_server.reset();
    }
    // Released last, because RegisterService took only a bare pointer and calls may use the object
    // until Wait() returns.
    m_rpc.reset();
}
