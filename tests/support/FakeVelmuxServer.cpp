#include "FakeVelmuxServer.h"

#include <grpcpp/server_builder.h>

FakeVelmuxServer::FakeVelmuxServer(const QString &socketPath)
{
    grpc::ServerBuilder builder;
    builder.AddListeningPort("unix:" + socketPath.toStdString(), grpc::InsecureServerCredentials());
    builder.RegisterService(this);
    m_server = builder.BuildAndStart();
}

FakeVelmuxServer::~FakeVelmuxServer()
{
    m_server->Shutdown();
}

QList<TunnelUpdate> FakeVelmuxServer::updateTunnelRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void FakeVelmuxServer::failUpdateTunnel(grpc::StatusCode code)
{
    std::lock_guard lock(m_mutex);
    m_failure = code;
}

grpc::Status FakeVelmuxServer::UpdateTunnel(
    grpc::ServerContext *, const TunnelUpdate *request, TunnelUpdate *)
{
    std::lock_guard lock(m_mutex);
    m_requests.append(*request);
    if (m_failure != grpc::StatusCode::OK)
        return { m_failure, "refused by the test" };
    return grpc::Status::OK;
}

int FakeVelmuxServer::clearLogCalls() const
{
    std::lock_guard lock(m_mutex);
    return m_clearLogCalls;
}

grpc::Status FakeVelmuxServer::ClearLog(grpc::ServerContext *, const Empty *, Empty *)
{
    std::lock_guard lock(m_mutex);
    ++m_clearLogCalls;
    return grpc::Status::OK;
}
