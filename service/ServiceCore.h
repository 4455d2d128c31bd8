#pragma once

#include "AccountSession.h"
#include "CallRegistry.h"
#include "DemoProvider.h"
#include "FrpcSimulator.h"
#include "InstanceLock.h"
#include "MethodFailures.h"
#include "ProviderSite.h"
#include "RpcServer.h"
#include "ServiceConfiguration.h"
#include "ServiceControl.h"
#include "ServiceLog.h"
#include "ServiceOptions.h"
#include "ServiceRequests.h"
#include "ServiceState.h"
#include "ServiceStreams.h"
#include "StateFile.h"
#include "TunnelBook.h"
#include "UpdateSimulation.h"

#include <QObject>

#include <memory>

// The local service: takes the container's lock and the shared socket,
// answers each call through the part that keeps what it is about (the
// account: AccountSession; its tunnels: TunnelBook; the configuration:
// ServiceConfiguration; the update: UpdateSimulation; the log: ServiceLog),
// runs the tunnels (FrpcSimulator), serves the provider site, and sends each
// change to the clients' streams. All of its state lives on the thread of
// its event loop; gRPC threads only hand calls over to it.
class ServiceCore : public QObject, private ServiceRequests {
    Q_OBJECT

public:
    enum class StartResult { Started, AlreadyRunning, Failed };

    explicit ServiceCore(ServiceOptions options, QObject *parent = nullptr);
    ~ServiceCore() override;

    // Takes the container's instance lock, then the socket, and starts
    // answering; the lock is held until this object goes. AlreadyRunning
    // means another service holds the lock, and nothing was touched. The
    // diagnostics say why when it does not start.
    StartResult start();
    // Stops the tunnels, saves the state, ends every call and closes the
    // socket. Safe to call more than once.
    void stop();

    QString socketPath() const;
    ServiceControl &control() { return m_control; }

Q_SIGNALS:
    // The service was asked to end (Shutdown, or an update being applied).
    void exitRequested(int code);

private:
    // ServiceRequests
    void login(const LoginRequest &request, const UnaryResponder<Empty> &responder) override;
    void logout(const Empty &request, const UnaryResponder<Empty> &responder) override;
    void reloadNodes(const ReloadNodesRequest &request, const UnaryResponder<Empty> &responder) override;
    void reloadTunnels(const Empty &request, const UnaryResponder<Empty> &responder) override;
    void updateConfig(const ServiceConfig &request, const UnaryResponder<Empty> &responder) override;
    void checkUpdate(const Empty &request, const UnaryResponder<SoftwareUpdate> &responder) override;
    void confirmUpdate(const Empty &request, const UnaryResponder<Empty> &responder) override;
    void updateTunnel(const TunnelUpdate &request, const UnaryResponder<TunnelUpdate> &responder) override;
    void authTunnel(const TunnelAuthRequest &request, const UnaryResponder<Empty> &responder) override;
    void clearLog(const Empty &request, const UnaryResponder<Empty> &responder) override;
    void openCwd(const Empty &request, const UnaryResponder<Empty> &responder) override;
    void shutdown(const Empty &request, const UnaryResponder<Empty> &responder) override;
    void openStateStream(const Outbox<StateUpdate> &outbox) override;
    void openLogStream(const Outbox<Log> &outbox) override;
    void openTunnelStream(const Outbox<TunnelUpdate> &outbox) override;
    void openStatsStream(const Outbox<StatsUpdate> &outbox) override;

    void loadState();
    void saveState();

    void startTunnel(const Tunnel &tunnel);

    StateUpdate stateSnapshot() const;
    StatsUpdate statsSnapshot();
    void announceTunnel(TunnelUpdate::Action action, const Tunnel &tunnel);
    void announceState(const StateUpdate &update);

    void crash();
    void stopServer();

    ServiceOptions m_options;
    InstanceLock m_lock;
    DemoProvider m_provider;
    StateFile m_stateFile;
    ServiceState m_state;
    ServiceStreams m_streams;
    ServiceLog m_log;
    TunnelBook m_book;
    AccountSession m_account;
    UpdateSimulation m_updates;
    ServiceConfiguration m_config;
    MethodFailures m_failures;
    ServiceControl m_control;
    CallRegistry m_registry;
    FrpcSimulator m_frpc;
    RpcServer m_server;
    std::unique_ptr<ProviderSite> m_site;
    bool m_running = false;
};
