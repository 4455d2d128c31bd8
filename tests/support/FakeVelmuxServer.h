#pragma once

#include "velmux.grpc.pb.h"

#include <QList>

#include <QString>
#include <condition_variable>

#include <memory>
#include <mutex>

// A VelmuxService on a Unix socket that records the UpdateTunnel,
// UpdateConfig and Login requests it gets (answering them with empty
// replies), and counts ClearLog calls.
// Runs on gRPC's own threads.
class FakeVelmuxServer final : public VelmuxService::Service {
public:
    explicit FakeVelmuxServer(const QString &socketPath);
    ~FakeVelmuxServer() override;

    QList<TunnelUpdate> updateTunnelRequests() const;
    // Make UpdateTunnel fail with this code from now on (0 = succeed).
    void failUpdateTunnel(grpc::StatusCode code);

    int clearLogCalls() const;
    QList<ServiceConfig> updateConfigRequests() const;
    // UpdateConfig calls from now on get no answer until answerUpdateConfig
    // lets that many through (or the server goes).
    void holdUpdateConfig();
    void answerUpdateConfig(int calls);
    QList<LoginRequest> loginRequests() const;

    grpc::Status UpdateTunnel(
        grpc::ServerContext *, const TunnelUpdate *request, TunnelUpdate *reply) override;
    grpc::Status ClearLog(grpc::ServerContext *, const Empty *, Empty *) override;
    grpc::Status UpdateConfig(grpc::ServerContext *, const ServiceConfig *request, Empty *) override;
    grpc::Status Login(grpc::ServerContext *, const LoginRequest *request, Empty *) override;

private:
    mutable std::mutex m_mutex;
    QList<TunnelUpdate> m_requests;
    grpc::StatusCode m_failure = grpc::StatusCode::OK;
    int m_clearLogCalls = 0;
    QList<ServiceConfig> m_configs;
    std::condition_variable m_answerAllowed;
    bool m_holdingConfig = false;
    int m_configAnswers = 0;
    QList<LoginRequest> m_logins;
    std::unique_ptr<grpc::Server> m_server;
};
