/*
 * Serves the generated service interface on a Unix socket with canned answers and keeps a list of
 * the calls received. gRPC runs the handlers on its own threads; each notes its call through
 * record before answering, and the test reads a copy of the list through calls. Most handlers
 * return at once, while Shutdown and StreamTunnels linger to give tests a slow and an endless
 * call. Particular inputs trigger failures: the token "wrong" and the tunnel name "huge".
 */
#include "MinimalVelmuxServer.h"

#include "ServiceSocket.h"

#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server_builder.h>

#include <chrono>
#include <thread>

MinimalVelmuxServer::MinimalVelmuxServer(const std::string &socketPath)
{
    grpc::ServerBuilder builder;
    // The path goes through the same kind of target string gRPC clients use, so characters special
    // in a URI need the escaping done by grpcTarget.
    builder.AddListeningPort(ServiceSocket::grpcTarget(QString::fromStdString(socketPath), nullptr),
        grpc::InsecureServerCredentials());
    builder.RegisterService(this);
    // BuildAndStart returns null when the server cannot start, which is why the destructor checks
    // the pointer.
    m_server = builder.BuildAndStart();
}

MinimalVelmuxServer::~MinimalVelmuxServer()
{
    // Calls still running get two seconds before gRPC cancels them. That cancellation is what
    // releases a StreamTunnels handler whose client is still connected.
    if (m_server)
        m_server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(2));
}

std::vector<std::string> MinimalVelmuxServer::calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

void MinimalVelmuxServer::record(std::string call)
{
    // Handlers of concurrent calls run on different threads, so entries appear in order of arrival
    // at this lock, not in the order the client made the calls.
    std::lock_guard lock(m_mutex);
    m_calls.push_back(std::move(call));
}

grpc::Status MinimalVelmuxServer::Login(grpc::ServerContext *, const LoginRequest *request, Empty *)
{
    // The token is recorded unchanged, so a test can see whether surrounding spaces survived the
    // trip.
    record("Login:" + request->token());
    if (request->token() == "wrong")
        return { grpc::StatusCode::UNKNOWN, "访问密钥无效" };
    return grpc::Status::OK;
}

grpc::Status MinimalVelmuxServer::Logout(grpc::ServerContext *, const Empty *, Empty *)
{
    record("Logout");
    return grpc::Status::OK;
}

grpc::Status MinimalVelmuxServer::ReloadNodes(
    grpc::ServerContext *, const ReloadNodesRequest *request, Empty *)
{
    record(request->force() ? "ReloadNodes:force" : "ReloadNodes");
    return grpc::Status::OK;
}

grpc::Status MinimalVelmuxServer::ReloadTunnels(grpc::ServerContext *, const Empty *, Empty *)
{
    record("ReloadTunnels");
    return grpc::Status::OK;
}

grpc::Status MinimalVelmuxServer::UpdateConfig(grpc::ServerContext *, const ServiceConfig *request, Empty *)
{
    record("UpdateConfig:" + std::to_string(request->update_interval()));
    return grpc::Status::OK;
}

grpc::Status MinimalVelmuxServer::CheckUpdate(grpc::ServerContext *, const Empty *, SoftwareUpdate *reply)
{
    record("CheckUpdate");
    reply->set_status(SoftwareUpdate::Ready);
    reply->set_service_version("9.9.9");
    return grpc::Status::OK;
}

grpc::Status MinimalVelmuxServer::ConfirmUpdate(grpc::ServerContext *, const Empty *, Empty *)
{
    record("ConfirmUpdate");
    return grpc::Status::OK;
}

grpc::Status MinimalVelmuxServer::UpdateTunnel(
    grpc::ServerContext *, const TunnelUpdate *request, TunnelUpdate *reply)
{
    record("UpdateTunnel:" + request->tunnel().name());
    *reply = *request;
    if (request->tunnel().name() == "huge") // a reply beyond the 4 MiB limit
        reply->mutable_tunnel()->set_note(std::string(std::size_t(5) * 1024 * 1024, 'x'));
    return grpc::Status::OK;
}

grpc::Status MinimalVelmuxServer::AuthTunnel(grpc::ServerContext *, const TunnelAuthRequest *request, Empty *)
{
    record("AuthTunnel:" + std::to_string(request->id()) + "@" + request->ip());
    return grpc::Status::OK;
}

grpc::Status MinimalVelmuxServer::ClearLog(grpc::ServerContext *, const Empty *, Empty *)
{
    record("ClearLog");
    return grpc::Status::OK;
}

grpc::Status MinimalVelmuxServer::OpenCWD(grpc::ServerContext *, const Empty *, Empty *)
{
    record("OpenCWD");
    return grpc::Status::OK;
}

grpc::Status MinimalVelmuxServer::Shutdown(grpc::ServerContext *context, const Empty *, Empty *)
{
    // Recorded before the wait, so the call is listed even if the client gives up. The wait is 300
    // steps of 10 ms, about 3 seconds, and a cancelled or expired call leaves it early.
    record("Shutdown");
    // Answers late, so callers can show their time limit works.
    for (int i = 0; i < 300 && !context->IsCancelled(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return grpc::Status::OK;
}

grpc::Status MinimalVelmuxServer::StreamUpdate(
    grpc::ServerContext *, const Empty *, grpc::ServerWriter<StateUpdate> *writer)
{
    record("StreamUpdate");
    StateUpdate update;
    update.mutable_user()->set_name("demo");
    writer->Write(update);
    return grpc::Status::OK;
}

grpc::Status MinimalVelmuxServer::StreamLog(
    grpc::ServerContext *, const Empty *, grpc::ServerWriter<Log> *writer)
{
    record("StreamLog");
    Log log;
    // logLines is read once here, so changing it later does not affect a stream already running.
    // The index sent as the time lets the receiver check order and completeness.
    for (int i = 0, n = logLines; i < n; ++i) {
        log.set_time(i);
        // Write returns false once the stream is broken, for example after the client cancelled;
        // further lines would go nowhere.
        if (!writer->Write(log))
            break;
    }
    return grpc::Status::OK;
}

grpc::Status MinimalVelmuxServer::StreamTunnels(
    grpc::ServerContext *context, const Empty *, grpc::ServerWriter<TunnelUpdate> *writer)
{
    record("StreamTunnels");
    TunnelUpdate clear;
    clear.set_action(TunnelUpdate::Clear_);
    writer->Write(clear);
    // Stays open until the client goes away.
    while (!context->IsCancelled())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return grpc::Status::CANCELLED;
}

grpc::Status MinimalVelmuxServer::StreamStats(
    grpc::ServerContext *, const Empty *, grpc::ServerWriter<StatsUpdate> *writer)
{
    record("StreamStats");
    StatsUpdate stats;
    (*stats.mutable_tunnels())[7].set_total_ul(42);
    // One message goes out before the error status, so a test can check that a failing stream
    // still delivers what came first.
    writer->Write(stats);
    return { grpc::StatusCode::UNKNOWN, "stats broke" };
}
