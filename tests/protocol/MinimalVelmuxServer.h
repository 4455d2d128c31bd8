/*
 * Declares a service implementation that starts listening when constructed and stops when
 * destroyed, so its lifetime is that of the server. Handlers run on gRPC's threads while the
 * owning test reads the recorded calls and adjusts the log length, so that shared state is guarded
 * by a mutex or atomic.
 */
#pragma once

#include "velmux.grpc.pb.h"

#include <grpcpp/server.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Just enough of the service to exercise the client on a real socket. Each
// method records its name and answers in a way a test can recognise.
class MinimalVelmuxServer final : public VelmuxService::Service {
public:
    explicit MinimalVelmuxServer(const std::string &socketPath);
    ~MinimalVelmuxServer() override;

    // Returns a copy made under the lock, which the caller can sort or keep while calls go on
    // arriving.
    std::vector<std::string> calls() const;

    // Log lines StreamLog sends before it ends normally.
    std::atomic<int> logLines { 3 };

    grpc::Status Login(grpc::ServerContext *, const LoginRequest *request, Empty *) override;
    grpc::Status Logout(grpc::ServerContext *, const Empty *, Empty *) override;
    grpc::Status ReloadNodes(grpc::ServerContext *, const ReloadNodesRequest *request, Empty *) override;
    grpc::Status ReloadTunnels(grpc::ServerContext *, const Empty *, Empty *) override;
    grpc::Status UpdateConfig(grpc::ServerContext *, const ServiceConfig *request, Empty *) override;
    grpc::Status CheckUpdate(grpc::ServerContext *, const Empty *, SoftwareUpdate *reply) override;
    grpc::Status ConfirmUpdate(grpc::ServerContext *, const Empty *, Empty *) override;
    grpc::Status UpdateTunnel(
        grpc::ServerContext *, const TunnelUpdate *request, TunnelUpdate *reply) override;
    grpc::Status AuthTunnel(grpc::ServerContext *, const TunnelAuthRequest *request, Empty *) override;
    grpc::Status ClearLog(grpc::ServerContext *, const Empty *, Empty *) override;
    grpc::Status OpenCWD(grpc::ServerContext *, const Empty *, Empty *) override;
    grpc::Status Shutdown(grpc::ServerContext *context, const Empty *, Empty *) override;
    grpc::Status StreamUpdate(
        grpc::ServerContext *, const Empty *, grpc::ServerWriter<StateUpdate> *writer) override;
    grpc::Status StreamLog(grpc::ServerContext *, const Empty *, grpc::ServerWriter<Log> *writer) override;
    grpc::Status StreamTunnels(
        grpc::ServerContext *context, const Empty *, grpc::ServerWriter<TunnelUpdate> *writer) override;
    grpc::Status StreamStats(
        grpc::ServerContext *, const Empty *, grpc::ServerWriter<StatsUpdate> *writer) override;

private:
    // Takes the lock itself, so it must not be called with m_mutex held.
    void record(std::string call);

    // Mutable so that the const calls() can lock it.
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
    // Declared last and so destroyed first: the server is gone before the list and the mutex its
    // handlers use.
    std::unique_ptr<grpc::Server> m_server;
};
