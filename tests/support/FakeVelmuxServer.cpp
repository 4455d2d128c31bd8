/*
 * Answers gRPC calls over a Unix socket and keeps copies of the requests for the test. Handlers
 * run on other threads than the test, so m_mutex guards the records and the scripted behaviour,
 * and accessors return copies made under it. UpdateConfig is the one handler that can be parked,
 * until a permit or destruction releases it.
 */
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
    // Shutdown waits for the handlers still holding their answer.
    {
        // The lock must end before Shutdown(): a woken handler retakes the mutex to finish.
        std::lock_guard lock(m_mutex);
        m_holdingConfig = false;
    }
    m_answerAllowed.notify_all();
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
    // Recorded before the failure check, so refused requests are listed too.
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

QList<ServiceConfig> FakeVelmuxServer::updateConfigRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_configs;
}

void FakeVelmuxServer::holdUpdateConfig()
{
    std::lock_guard lock(m_mutex);
    m_holdingConfig = true;
}

void FakeVelmuxServer::answerUpdateConfig(int calls)
{
    {
        std::lock_guard lock(m_mutex);
        // Permits add up and belong to no particular call: while holding, answerUpdateConfig(2)
        // with one call waiting leaves one permit, and the next call returns at once.
        m_configAnswers += calls;
    }
    m_answerAllowed.notify_all();
}

grpc::Status FakeVelmuxServer::UpdateConfig(grpc::ServerContext *, const ServiceConfig *request, Empty *)
{
    std::unique_lock lock(m_mutex);
    m_configs.append(*request);
    // Waiting releases the mutex, so updateConfigRequests() already shows a request whose answer
    // is still held.
    m_answerAllowed.wait(lock, [this] { return !m_holdingConfig || m_configAnswers > 0; });
    if (m_holdingConfig)
        --m_configAnswers;
    return grpc::Status::OK;
}

QList<LoginRequest> FakeVelmuxServer::loginRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_logins;
}

grpc::Status FakeVelmuxServer::Login(grpc::ServerContext *, const LoginRequest *request, Empty *)
{
    std::lock_guard lock(m_mutex);
    m_logins.append(*request);
    return grpc::Status::OK;
}
