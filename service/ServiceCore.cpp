#include "ServiceCore.h"

#include "AppGroupContainer.h"
#include "ProviderSiteEndpoint.h"
#include "ServiceSocket.h"
#include "SiteCertificate.h"
#include "SocketGuard.h"
#include "VelmuxRpcService.h"

#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server_builder.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

constexpr std::size_t backlogLines = 2000;

grpc::Status userError(const QString &message)
{
    // Status 2 with a message is what the launcher shows the user as is.
    return grpc::Status(grpc::StatusCode::UNKNOWN, message.toStdString());
}

template<class Reply> void answer(const UnaryResponder<Reply> &responder, const Result<Reply> &result)
{
    if (result)
        responder.reply(*result);
    else
        responder.fail(userError(result.error()));
}

void answer(const UnaryResponder<Empty> &responder, const Result<void> &result)
{
    if (result)
        responder.reply();
    else
        responder.fail(userError(result.error()));
}

bool isKnownLogLevel(const std::string &level)
{
    static const std::string levels[] = { "trace", "debug", "info", "warn", "error" };
    return std::find(std::begin(levels), std::end(levels), level) != std::end(levels);
}

Log makeLog(Log::Category category, Log::Level level, const QString &source, const QString &text)
{
    Log line;
    line.set_category(category);
    line.set_level(level);
    line.set_time(QDateTime::currentSecsSinceEpoch());
    line.set_source(source.toStdString());
    line.set_data(text.toStdString());
    return line;
}

} // namespace

ServiceCore::ServiceCore(ServiceOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_provider(m_options.demoAccessKey, m_options.providerHost, m_options.nodeAddress)
    , m_stateFile(m_options.stateDir + QStringLiteral("/state.json"))
    , m_state(ServiceState::fresh())
    , m_book(
          m_state, [this] { return m_account.account(); },
          [this](int node) { return m_provider.hasNode(node); },
          TunnelBook::Effects {
              .save = [this] { saveState(); },
              .log = [this](const QString &line) { serviceLog(Log::Info, line); },
              .announce
              = [this](TunnelUpdate::Action action, const Tunnel &tunnel) { announceTunnel(action, tunnel); },
              .run = [this](const Tunnel &tunnel) { startTunnel(tunnel); },
              .stop = [this](int id) { m_frpc.stop(id); },
              .forget = [this](int id) { m_frpc.forget(id); },
          })
    , m_account(
          m_state, m_provider, m_book, m_options.simulationStep, [this] { return m_running; },
          AccountSession::Effects {
              .save = [this] { saveState(); },
              .log = [this](Log::Level level, const QString &line) { serviceLog(level, line); },
              .announceUser =
                  [this](const User &user) {
                      StateUpdate announced;
                      *announced.mutable_user() = user;
                      announceState(announced);
                  },
              .announceAll =
                  [this] {
                      announceState(stateSnapshot());
                      for (const TunnelUpdate &message : m_book.listMessages())
                          m_streams.tunnels.broadcast(message);
                  },
          })
    , m_updates(m_options,
          UpdateSimulation::Effects {
              .log = [this](Log::Level level, const QString &line) { serviceLog(level, line); },
              .announce =
                  [this](const SoftwareUpdate &update) {
                      StateUpdate announced;
                      *announced.mutable_update() = update;
                      announceState(announced);
                  },
          })
    , m_backlog(backlogLines)
    , m_control(&m_streams, &m_failures, &m_configUpdates, [this] { crash(); })
    , m_frpc(m_options.frpcVersion, m_options.simulationStep, m_options.forwardLimits)
    , m_configUpdates(
          m_options.hashPassword, [this] { return m_state.password; },
          [this](const ServiceConfig &update, const PasswordHash &password,
              const UnaryResponder<Empty> &responder) { applyConfig(update, password, responder); })
{
    m_frpc.setFailingTunnel(m_options.failingTunnel);
    m_frpc.setConnectionLogRate(m_options.connectionLogRate);

    connect(&m_frpc, &FrpcSimulator::stateChanged, this,
        [this](int id, Tunnel::State state) { m_book.setRunState(id, state); });
    connect(&m_frpc, &FrpcSimulator::frpcLine, this,
        [this](const QString &source, Log::Level level, const QString &line) {
            appendLog(makeLog(Log::Frpc, level, source, line));
        });
    connect(&m_frpc, &FrpcSimulator::alert, this,
        [this](Log::Level level, const QString &source, const QString &text) {
            // Alerts become desktop notifications; replaying them to a later
            // client would notify again, so they stay out of the backlog.
            m_streams.log.broadcast(makeLog(Log::Alert, level, source, text));
        });
    connect(
        &m_frpc, &FrpcSimulator::countersTick, this, [this] { m_streams.stats.broadcast(statsSnapshot()); });
}

ServiceCore::~ServiceCore()
{
    stop();
}

QString ServiceCore::socketPath() const
{
    return ServiceSocket::pathIn(m_options.container);
}

ServiceCore::StartResult ServiceCore::start()
{
    const QString dirError = AppGroupContainer::ensureCachesDirectory(m_options.container);
    if (!dirError.isEmpty()) {
        diagnose(dirError);
        return StartResult::Failed;
    }
    // Decided before the socket or the state directory is touched: a service
    // that loses here must leave both to the one that won.
    const InstanceLock::Result lock = m_lock.take(InstanceLock::pathIn(m_options.container));
    if (!lock.message.isEmpty())
        diagnose(lock.message);
    if (lock.outcome == InstanceLock::Outcome::HeldElsewhere)
        return StartResult::AlreadyRunning;
    if (lock.outcome == InstanceLock::Outcome::Failed)
        return StartResult::Failed;

    const SocketGuard::Result guard = SocketGuard::prepare(socketPath());
    if (!guard.message.isEmpty())
        diagnose(guard.message);
    if (guard.outcome == SocketGuard::Outcome::AlreadyRunning)
        return StartResult::AlreadyRunning;
    if (guard.outcome == SocketGuard::Outcome::Failed)
        return StartResult::Failed;

    if (!QDir().mkpath(m_options.stateDir)
        || !QFile::setPermissions(
            m_options.stateDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        diagnose(QStringLiteral("Cannot create the state directory %1").arg(m_options.stateDir));
        return StartResult::Failed;
    }
    loadState();
    m_frpc.setLogLevel(m_state.config.frpc_log_level());

    m_rpc = std::make_unique<VelmuxRpcService>(
        this, static_cast<ServiceRequests *>(this), &m_failures, &m_registry);
    QString targetError;
    const std::string target = ServiceSocket::grpcTarget(socketPath(), &targetError);
    if (target.empty()) {
        diagnose(targetError);
        return StartResult::Failed;
    }
    grpc::ServerBuilder builder;
    builder.AddListeningPort(target, grpc::InsecureServerCredentials());
    builder.RegisterService(m_rpc.get());
    m_server = builder.BuildAndStart();
    if (!m_server) {
        diagnose(QStringLiteral("Cannot listen on %1").arg(socketPath()));
        m_rpc.reset();
        return StartResult::Failed;
    }
    const QString restrictError = SocketGuard::restrict(socketPath());
    if (!restrictError.isEmpty()) {
        diagnose(restrictError);
        stopServer();
        return StartResult::Failed;
    }
    m_running = true;

    serviceLog(Log::Info,
        QStringLiteral("velmux-service %1 (frpc %2) listening on %3")
            .arg(m_options.serviceVersion, m_options.frpcVersion, socketPath()));
    startProviderSite();
    m_account.resume();
    return StartResult::Started;
}

void ServiceCore::stop()
{
    if (!m_running)
        return;
    serviceLog(Log::Info, QStringLiteral("Stopping the service"));
    m_book.stopAll();
    saveState();
    stopServer();
    QFile::remove(socketPath());
    QFile::remove(ProviderSiteEndpoint::pathIn(m_options.container));
    diagnose(QStringLiteral("Service stopped"));
}

void ServiceCore::crash()
{
    if (!m_running)
        return;
    for (const Tunnel &tunnel : m_book.tunnels())
        m_frpc.forget(tunnel.id());
    stopServer();
    // A dead process holds no lock; the next service may start at once.
    m_lock.release();
}

void ServiceCore::stopServer()
{
    m_running = false;
    m_updates.halt();
    m_configUpdates.clear();
    // End every call first: the server waits for each call to finish, and a
    // call still waiting for this event loop would hold it up.
    m_registry.closeAll(grpc::Status(grpc::StatusCode::UNAVAILABLE, "The service is stopping"));
    if (m_server) {
        m_server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(2));
        m_server->Wait();
        m_server.reset();
    }
    m_rpc.reset();
    m_site.reset();
}

// The site is an extra: without it the launcher still manages every tunnel,
// so a port in use or an unusable certificate is reported, never fatal.
void ServiceCore::startProviderSite()
{
    const QString endpointPath = ProviderSiteEndpoint::pathIn(m_options.container);
    // An earlier run's file must not announce a port nobody serves.
    QFile::remove(endpointPath);

    auto site = std::make_unique<ProviderSite>(
        SitePages::Hosts { m_options.providerDomain, m_options.providerHost, m_options.providerDocsHost },
        [this](int account) { return m_provider.hasAccount(account); }, m_options.siteLimits);
    QString error;
    bool renewed = false;
    const std::optional<SiteCertificate> identity
        = SiteCertificate::loadOrCreate(m_options.stateDir + QStringLiteral("/provider-site.pem"),
            site->certificateNames(), &renewed, &error);
    if (!identity) {
        serviceLog(Log::Warn, QStringLiteral("The provider site is not served: %1").arg(error));
        return;
    }
    if (renewed) {
        serviceLog(Log::Info,
            QStringLiteral("Created the provider site's certificate, valid until %1")
                .arg(identity->certificate.expiryDate().toString(Qt::ISODate)));
    }
    bool inUse = false;
    std::optional<quint16> port = site->listen(m_options.providerPort, *identity, &error, &inUse);
    // Another user's service, or any other program, may hold the usual
    // port: the launcher finds the site on the port published below.
    if (!port && inUse && m_options.providerPort != 0) {
        serviceLog(Log::Warn,
            QStringLiteral("The provider site's port 127.0.0.1:%1 is taken; serving it on another port")
                .arg(m_options.providerPort));
        port = site->listen(0, *identity, &error, &inUse);
    }
    if (!port) {
        serviceLog(Log::Warn,
            QStringLiteral("The provider site is not served: cannot listen on 127.0.0.1:%1: %2")
                .arg(m_options.providerPort)
                .arg(error));
        return;
    }
    const ProviderSiteEndpoint endpoint { *port, identity->fingerprint() };
    error = StateFile(endpointPath).write(endpoint.toJson());
    if (!error.isEmpty())
        serviceLog(Log::Warn, QStringLiteral("Cannot write %1: %2").arg(endpointPath, error));
    m_site = std::move(site);
    serviceLog(Log::Info,
        QStringLiteral("Provider site on 127.0.0.1:%1 as https://%2:%1/")
            .arg(*port)
            .arg(QUrl(QStringLiteral("https://") + m_options.providerHost).host()));
}

void ServiceCore::loadState()
{
    QString error;
    const std::optional<QByteArray> contents = m_stateFile.read(&error);
    if (!contents)
        return;
    std::optional<ServiceState> loaded;
    if (error.isEmpty())
        loaded = ServiceState::fromJson(*contents, &error);
    if (!loaded) {
        const QString aside = m_stateFile.moveAside();
        serviceLog(Log::Warn,
            QStringLiteral("The state file could not be used (%1); moved it to %2 and "
                           "starting fresh")
                .arg(error, aside));
        return;
    }
    m_state = std::move(*loaded);
    // Run states describe processes of an earlier run; none of them survive.
    for (auto &[account, tunnels] : m_state.tunnels) {
        for (Tunnel &tunnel : tunnels)
            tunnel.set_state(Tunnel::IDLE);
    }
}

void ServiceCore::saveState()
{
    const QString error = m_stateFile.write(m_state.toJson());
    if (!error.isEmpty())
        serviceLog(Log::Error, QStringLiteral("Cannot save the state: %1").arg(error));
}

void ServiceCore::diagnose(const QString &line) const
{
    if (m_options.diagnostics)
        m_options.diagnostics(line);
}

void ServiceCore::serviceLog(Log::Level level, const QString &text)
{
    diagnose(text);
    appendLog(makeLog(Log::Service, level, QStringLiteral("Service"), text));
}

void ServiceCore::appendLog(const Log &line)
{
    m_backlog.append(line);
    m_streams.log.broadcast(line);
}

// ---- Account ----

void ServiceCore::login(const LoginRequest &request, const UnaryResponder<Empty> &responder)
{
    m_account.logIn(QString::fromStdString(request.token()),
        [responder](const Result<void> &outcome) { answer(responder, outcome); });
}

void ServiceCore::logout(const Empty &, const UnaryResponder<Empty> &responder)
{
    m_account.logOut();
    responder.reply();
}

void ServiceCore::startTunnel(const Tunnel &tunnel)
{
    const NodeList nodes = m_provider.nodes();
    const auto node = nodes.nodes().find(tunnel.node());
    const QString host
        = node == nodes.nodes().end() ? QString() : QString::fromStdString(node->second.host());
    m_frpc.start(tunnel, host);
}

// ---- Nodes, tunnels ----

void ServiceCore::reloadNodes(const ReloadNodesRequest &, const UnaryResponder<Empty> &responder)
{
    if (!m_account.signedIn()) {
        responder.fail(userError(TunnelBook::signInFirst()));
        return;
    }
    StateUpdate update;
    *update.mutable_nodes() = m_provider.nodes();
    announceState(update);
    responder.reply();
}

void ServiceCore::reloadTunnels(const Empty &, const UnaryResponder<Empty> &responder)
{
    if (!m_account.signedIn()) {
        responder.fail(userError(TunnelBook::signInFirst()));
        return;
    }
    for (const TunnelUpdate &message : m_book.listMessages())
        m_streams.tunnels.broadcast(message);
    responder.reply();
}

void ServiceCore::updateTunnel(const TunnelUpdate &request, const UnaryResponder<TunnelUpdate> &responder)
{
    answer(responder, m_book.apply(request));
}

void ServiceCore::authTunnel(const TunnelAuthRequest &request, const UnaryResponder<Empty> &responder)
{
    answer(responder, m_book.authorise(request));
}

// ---- Configuration, updates, housekeeping ----

ServiceConfig ServiceCore::reportedConfig() const
{
    ServiceConfig config = m_state.config;
    config.set_remote_management_key(m_state.password.isSet() ? ConfigUpdateQueue::passwordMarker : "");
    return config;
}

void ServiceCore::updateConfig(const ServiceConfig &request, const UnaryResponder<Empty> &responder)
{
    // Whether the values make sense does not depend on earlier updates, so a
    // bad one is refused at once and never waits in the queue.
    const QString problem = configProblem(request);
    if (!problem.isEmpty()) {
        responder.fail(userError(problem));
        return;
    }
    m_configUpdates.push(request, responder);
}

QString ServiceCore::configProblem(const ServiceConfig &config)
{
    if (config.update_interval() < -1)
        return QStringLiteral("自动检查更新的间隔无效");
    if (!isKnownLogLevel(config.frpc_log_level()))
        return QStringLiteral("frpc 日志等级无效: %1").arg(QString::fromStdString(config.frpc_log_level()));
    if (config.frpc_traffic_opt() < 0 || config.frpc_traffic_opt() > 10)
        return QStringLiteral("流量优化策略无效");
    return {};
}

void ServiceCore::applyConfig(
    const ServiceConfig &update, const PasswordHash &password, const UnaryResponder<Empty> &responder)
{
    if (update.remote_management() && !password.isSet()) {
        responder.fail(userError(QStringLiteral("请先设置远程管理密码")));
        return;
    }
    const bool passwordChanged = password.hash() != m_state.password.hash();
    m_state.config = update;
    m_state.config.clear_remote_management_key();
    m_state.password = password;
    m_frpc.setLogLevel(m_state.config.frpc_log_level());
    saveState();
    serviceLog(Log::Info,
        passwordChanged ? QStringLiteral("Configuration updated; remote-management password changed")
                        : QStringLiteral("Configuration updated"));
    StateUpdate announced;
    *announced.mutable_config() = reportedConfig();
    announceState(announced);
    responder.reply();
}

void ServiceCore::checkUpdate(const Empty &, const UnaryResponder<SoftwareUpdate> &responder)
{
    responder.reply(m_updates.check());
}

void ServiceCore::confirmUpdate(const Empty &, const UnaryResponder<Empty> &responder)
{
    const Result<void> confirmed = m_updates.confirm();
    answer(responder, confirmed);
    if (confirmed) {
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT exitRequested(0); }, Qt::QueuedConnection);
    }
}

void ServiceCore::clearLog(const Empty &, const UnaryResponder<Empty> &responder)
{
    m_backlog.clear();
    responder.reply();
}

void ServiceCore::openCwd(const Empty &, const UnaryResponder<Empty> &responder)
{
    // The answer waits for the desktop, not the service's event loop.
    m_options.openDirectory(m_options.stateDir, [responder](const QString &error) {
        if (error.isEmpty())
            responder.reply();
        else
            responder.fail(userError(error));
    });
}

void ServiceCore::shutdown(const Empty &, const UnaryResponder<Empty> &responder)
{
    serviceLog(Log::Info, QStringLiteral("Shutdown requested"));
    responder.reply();
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT exitRequested(0); }, Qt::QueuedConnection);
}

// ---- Streams ----

StateUpdate ServiceCore::stateSnapshot() const
{
    StateUpdate snapshot;
    *snapshot.mutable_user() = m_account.user();
    *snapshot.mutable_nodes() = m_account.signedIn() ? m_provider.nodes() : NodeList();
    *snapshot.mutable_config() = reportedConfig();
    *snapshot.mutable_update() = m_updates.current();
    *snapshot.mutable_notifications()
        = m_account.signedIn() ? m_provider.notifications() : NotificationList();
    return snapshot;
}

StatsUpdate ServiceCore::statsSnapshot()
{
    StatsUpdate stats;
    for (const Tunnel &tunnel : m_book.tunnels())
        (*stats.mutable_tunnels())[tunnel.id()] = m_frpc.counters(tunnel.id());
    return stats;
}

void ServiceCore::announceTunnel(TunnelUpdate::Action action, const Tunnel &tunnel)
{
    m_streams.tunnels.broadcast(TunnelBook::message(action, tunnel));
}

void ServiceCore::announceState(const StateUpdate &update)
{
    m_streams.state.broadcast(update);
}

void ServiceCore::openStateStream(const Outbox<StateUpdate> &outbox)
{
    m_streams.state.open(outbox, { stateSnapshot() });
}

void ServiceCore::openLogStream(const Outbox<Log> &outbox)
{
    std::vector<Log> backlog = m_backlog.lines();
    // A client waits for a first message before it counts as connected. With
    // nothing to replay, send a line of the Unknown category, which clients
    // drop.
    if (backlog.empty())
        backlog.push_back(makeLog(Log::Unknown, Log::Debug, QStringLiteral("Service"), QString()));
    m_streams.log.open(outbox, backlog);
}

void ServiceCore::openTunnelStream(const Outbox<TunnelUpdate> &outbox)
{
    m_streams.tunnels.open(outbox, m_book.listMessages());
}

void ServiceCore::openStatsStream(const Outbox<StatsUpdate> &outbox)
{
    m_streams.stats.open(outbox, { statsSnapshot() });
}
