/*
 * Wires the parts of the service together. The book, the account, the update simulation and the
 * configuration get callbacks, so their changes come back here to be saved, logged or broadcast.
 * Remote calls arrive through the ServiceRequests overrides, go to the part concerned and are
 * answered through the responder. The state in m_state is loaded before the server listens and
 * written whole on each save. Both stop() and crash() end in stopServer().
 */
#include "ServiceCore.h"

#include "AppGroupContainer.h"
#include "ProviderSiteEndpoint.h"
#include "ProviderSiteLauncher.h"
#include "ServiceSocket.h"
#include "SocketGuard.h"

#include <QDir>
#include <QFile>

// Members are built in the order the header declares them, so m_options comes first and the others
// read from it, not from the moved-from parameter. The effects reach parts that are built later
// (the book's use m_account and m_frpc), so none of them may be called before construction is
// over.
ServiceCore::ServiceCore(ServiceOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_provider(m_options.demoAccessKey, m_options.providerHost, m_options.nodeAddress)
    , m_stateFile(m_options.stateDir + QStringLiteral("/state.json"))
    , m_state(ServiceState::fresh())
    , m_log(m_streams.log, m_options.diagnostics)
    , m_book(
          m_state, [this] { return m_account.account(); },
          [this](int node) { return m_provider.hasNode(node); },
          TunnelBook::Effects {
              .save = [this] { saveState(); },
              .log = [this](const QString &line) { m_log.service(Log::Info, line); },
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
              .log = [this](Log::Level level, const QString &line) { m_log.service(level, line); },
              .announceUser =
                  [this](const User &user) {
                      // Carries the user alone; the full snapshot is kept for announceAll and for
                      // clients that open the stream.
                      StateUpdate announced;
                      *announced.mutable_user() = user;
                      announceState(announced);
                  },
              .announceAll =
                  [this] {
                      // The tunnels are not part of the state snapshot, so their list goes out
                      // separately on its own stream.
                      announceState(stateSnapshot());
                      for (const TunnelUpdate &message : m_book.listMessages())
                          m_streams.tunnels.broadcast(message);
                  },
          })
    , m_updates(m_options,
          UpdateSimulation::Effects {
              .log = [this](Log::Level level, const QString &line) { m_log.service(level, line); },
              .announce =
                  [this](const SoftwareUpdate &update) {
                      StateUpdate announced;
                      *announced.mutable_update() = update;
                      announceState(announced);
                  },
          })
    , m_config(m_state, m_options.hashPassword,
          ServiceConfiguration::Effects {
              .save = [this] { saveState(); },
              .log = [this](const QString &line) { m_log.service(Log::Info, line); },
              .use = [this](const ServiceConfig &config) { m_frpc.setLogLevel(config.frpc_log_level()); },
              .announce =
                  [this](const ServiceConfig &reported) {
                      StateUpdate announced;
                      *announced.mutable_config() = reported;
                      announceState(announced);
                  },
          })
    , m_control(&m_streams, &m_failures, &m_config.queue(), [this] { crash(); })
    , m_frpc(m_options.frpcVersion, m_options.simulationStep, m_options.forwardLimits)
    , m_server(this, static_cast<ServiceRequests *>(this), &m_failures, &m_registry)
{
    m_frpc.setFailingTunnel(m_options.failingTunnel);
    m_frpc.setConnectionLogRate(m_options.connectionLogRate);

    // Closes the loop with the book: it asks for a run or a stop through its effects, and the
    // resulting run state comes back here.
    connect(&m_frpc, &FrpcSimulator::stateChanged, this,
        [this](int id, Tunnel::State state) { m_book.setRunState(id, state); });
    connect(&m_frpc, &FrpcSimulator::frpcLine, this,
        [this](const QString &source, Log::Level level, const QString &line) {
            m_log.frpc(source, level, line);
        });
    connect(&m_frpc, &FrpcSimulator::alert, this,
        [this](Log::Level level, const QString &source, const QString &text) {
            m_log.alert(level, source, text);
        });
    // Each tick sends the counters of all tunnels in the book, not only what changed.
    connect(
        &m_frpc, &FrpcSimulator::countersTick, this, [this] { m_streams.stats.broadcast(statsSnapshot()); });
}

// Runs while the members still exist, which stop() needs. After an earlier stop(), a crash() or a
// failed start(), m_running is false and nothing happens.
ServiceCore::~ServiceCore()
{
    stop();
}

QString ServiceCore::socketPath() const
{
    return ServiceSocket::pathIn(m_options.container);
}

// Every early return leaves m_running false, so a later stop() does nothing and cannot remove a
// socket that belongs to another service.
ServiceCore::StartResult ServiceCore::start()
{
    // Comes first because the lock and the socket both take their paths from this container.
    const QString dirError = AppGroupContainer::ensureCachesDirectory(m_options.container);
    if (!dirError.isEmpty()) {
        m_log.diagnose(dirError);
        return StartResult::Failed;
    }
    // Decided before the socket or the state directory is touched: a service
    // that loses here must leave both to the one that won.
    const InstanceLock::Result lock = m_lock.take(InstanceLock::pathIn(m_options.container));
    // Written before the outcome is looked at, so a message is kept even when the start goes on.
    if (!lock.message.isEmpty())
        m_log.diagnose(lock.message);
    if (lock.outcome == InstanceLock::Outcome::HeldElsewhere)
        return StartResult::AlreadyRunning;
    if (lock.outcome == InstanceLock::Outcome::Failed)
        return StartResult::Failed;

    // Holding the lock does not settle it: the guard looks at the socket path itself and can still
    // report a running service.
    const SocketGuard::Result guard = SocketGuard::prepare(socketPath());
    if (!guard.message.isEmpty())
        m_log.diagnose(guard.message);
    if (guard.outcome == SocketGuard::Outcome::AlreadyRunning)
        return StartResult::AlreadyRunning;
    if (guard.outcome == SocketGuard::Outcome::Failed)
        return StartResult::Failed;

    // mkpath also succeeds for a directory that exists, so the permissions are narrowed to the
    // owner on each start. The saved state includes the password's salt and hash.
    if (!QDir().mkpath(m_options.stateDir)
        || !QFile::setPermissions(
            m_options.stateDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        m_log.diagnose(QStringLiteral("Cannot create the state directory %1").arg(m_options.stateDir));
        return StartResult::Failed;
    }
    // Before listening, so that the first client already gets its snapshot from the loaded state.
    loadState();
    // Loading bypasses ServiceConfiguration::update, so its use effect does not pass on the saved
    // log level; it is set here.
    m_frpc.setLogLevel(m_state.config.frpc_log_level());

    const Result<void> listening = m_server.listen(socketPath());
    // stop() would return at once here, as m_running is still false, so the server is taken down
    // directly. No state is saved.
    if (!listening) {
        m_log.diagnose(listening.error());
        stopServer();
        return StartResult::Failed;
    }
    // Must be set before resume() below, since the account session asks for this flag through its
    // callback.
    m_running = true;

    m_log.service(Log::Info,
        QStringLiteral("velmux-service %1 (frpc %2) listening on %3")
            .arg(m_options.serviceVersion, m_options.frpcVersion, socketPath()));
    m_site = ProviderSiteLauncher::launch(
        m_options, [this](int account) { return m_provider.hasAccount(account); },
        [this](Log::Level level, const QString &line) { m_log.service(level, line); });
    m_account.resume();
    return StartResult::Started;
}

// Unlike crash(), this keeps the instance lock, which goes with the object.
void ServiceCore::stop()
{
    if (!m_running)
        return;
    // Logged while the streams are still open, so connected clients can receive it.
    m_log.service(Log::Info, QStringLiteral("Stopping the service"));
    // Comes before the save, so that whatever stopping changes in the state is written too.
    m_book.stopAll();
    saveState();
    stopServer();
    QFile::remove(socketPath());
    QFile::remove(ProviderSiteEndpoint::pathIn(m_options.container));
    // Goes to the diagnostics alone, as the calls that carried the log stream have been ended.
    m_log.diagnose(QStringLiteral("Service stopped"));
}

// Leaves the socket and the provider site's endpoint file behind. As stopServer() clears
// m_running, the destructor's stop() does not tidy them up later either.
void ServiceCore::crash()
{
    if (!m_running)
        return;
    // Goes straight to the simulator instead of through the book's stopAll(), which belongs to an
    // orderly stop.
    for (const Tunnel &tunnel : m_book.tunnels())
        m_frpc.forget(tunnel.id());
    stopServer();
    // A dead process holds no lock; the next service may start at once.
    m_lock.release();
}

// The part shared by stop(), crash() and a start that could not listen. It touches neither the
// state file nor the socket file, which is left to the caller.
void ServiceCore::stopServer()
{
    // Cleared first, so the account session already sees the service as stopped while the rest is
    // taken down.
    m_running = false;
    m_updates.halt();
    // Updates still waiting are dropped, not applied; when stop() calls this, the state has
    // already been saved.
    m_config.queue().clear();
    // End every call first: the server waits for each call to finish, and a
    // call still waiting for this event loop would hold it up.
    m_registry.closeAll(grpc::Status(grpc::StatusCode::UNAVAILABLE, "The service is stopping"));
    m_server.shutdown();
    // Does nothing if the start failed before a site was launched.
    m_site.reset();
}

// Falls back to the fresh state made by the constructor, so a missing or unusable file does not
// keep the service from starting.
void ServiceCore::loadState()
{
    QString error;
    const std::optional<QByteArray> contents = m_stateFile.read(&error);
    if (!contents)
        return;
    std::optional<ServiceState> loaded;
    // Parsing is skipped after a read error, so that the error's own text reaches the warning
    // below.
    if (error.isEmpty())
        loaded = ServiceState::fromJson(*contents, &error);
    if (!loaded) {
        // The file is moved, not left in place, because the next saveState() would write over it.
        const QString aside = m_stateFile.moveAside();
        m_log.service(Log::Warn,
            QStringLiteral("The state file could not be used (%1); moved it to %2 and "
                           "starting fresh")
                .arg(error, aside));
        return;
    }
    // Assigned into the existing object, because m_config holds a reference to it.
    m_state = std::move(*loaded);
    // Run states describe processes of an earlier run; none of them survive.
    for (auto &[account, tunnels] : m_state.tunnels) {
        for (Tunnel &tunnel : tunnels)
            tunnel.set_state(Tunnel::IDLE);
    }
}

// A failed write is logged and not returned: the change stays in effect in memory, and the next
// save writes the whole state again.
void ServiceCore::saveState()
{
    const QString error = m_stateFile.write(m_state.toJson());
    if (!error.isEmpty())
        m_log.service(Log::Error, QStringLiteral("Cannot save the state: %1").arg(error));
}

// ---- Account ----

void ServiceCore::login(const LoginRequest &request, const UnaryResponder<Empty> &responder)
{
    // The callback keeps its own copy of the responder, so the outcome may arrive after this
    // function has returned.
    m_account.logIn(QString::fromStdString(request.token()),
        [responder](const Result<void> &outcome) { responder.answer(outcome); });
}

void ServiceCore::logout(const Empty &, const UnaryResponder<Empty> &responder)
{
    m_account.logOut();
    responder.reply();
}

// A tunnel names its node by number, so the host is looked up at each start. An unknown node gives
// an empty host.
void ServiceCore::startTunnel(const Tunnel &tunnel)
{
    // Kept in a local variable because the iterator below points into its map.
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
        responder.refuse(TunnelBook::signInFirst());
        return;
    }
    StateUpdate update;
    *update.mutable_nodes() = m_provider.nodes();
    // The nodes go to every client of the state stream; the caller's own reply is empty and only
    // says that it was done.
    announceState(update);
    responder.reply();
}

void ServiceCore::reloadTunnels(const Empty &, const UnaryResponder<Empty> &responder)
{
    if (!m_account.signedIn()) {
        responder.refuse(TunnelBook::signInFirst());
        return;
    }
    // Sent to all clients of the tunnel stream, not just the caller, with the same messages a new
    // client starts with.
    for (const TunnelUpdate &message : m_book.listMessages())
        m_streams.tunnels.broadcast(message);
    responder.reply();
}

void ServiceCore::updateTunnel(const TunnelUpdate &request, const UnaryResponder<TunnelUpdate> &responder)
{
    // The book decides at once, and its result becomes either the reply or the refusal.
    responder.answer(m_book.apply(request));
}

void ServiceCore::authTunnel(const TunnelAuthRequest &request, const UnaryResponder<Empty> &responder)
{
    responder.answer(m_book.authorise(request));
}

// ---- Configuration, updates, housekeeping ----

void ServiceCore::updateConfig(const ServiceConfig &request, const UnaryResponder<Empty> &responder)
{
    m_config.update(request, responder);
}

void ServiceCore::checkUpdate(const Empty &, const UnaryResponder<SoftwareUpdate> &responder)
{
    responder.reply(m_updates.check());
}

void ServiceCore::confirmUpdate(const Empty &, const UnaryResponder<Empty> &responder)
{
    const Result<void> confirmed = m_updates.confirm();
    responder.answer(confirmed);
    if (confirmed) {
        // Queued, so that the exit is signalled from the event loop after this call has returned.
        // Emitted directly, it could let a connected slot stop the server while the call is still
        // being handled.
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT exitRequested(0); }, Qt::QueuedConnection);
    }
}

void ServiceCore::clearLog(const Empty &, const UnaryResponder<Empty> &responder)
{
    m_log.clear();
    responder.reply();
}

void ServiceCore::openCwd(const Empty &, const UnaryResponder<Empty> &responder)
{
    // The answer waits for the desktop, not the service's event loop.
    m_options.openDirectory(m_options.stateDir, [responder](const QString &error) {
        // An empty text means success. The callback captures the responder and not this, so it
        // does not depend on the service still existing.
        if (error.isEmpty())
            responder.reply();
        else
            responder.refuse(error);
    });
}

void ServiceCore::shutdown(const Empty &, const UnaryResponder<Empty> &responder)
{
    m_log.service(Log::Info, QStringLiteral("Shutdown requested"));
    // Answered before the exit is queued, since stopping ends the calls that are still open with
    // UNAVAILABLE.
    responder.reply();
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT exitRequested(0); }, Qt::QueuedConnection);
}

// ---- Streams ----

StateUpdate ServiceCore::stateSnapshot() const
{
    // Sets every part, even when signed out: an empty node or notification list is then present in
    // the message, which a client can tell from a part that was not sent.
    StateUpdate snapshot;
    *snapshot.mutable_user() = m_account.user();
    *snapshot.mutable_nodes() = m_account.signedIn() ? m_provider.nodes() : NodeList();
    *snapshot.mutable_config() = m_config.reported();
    *snapshot.mutable_update() = m_updates.current();
    *snapshot.mutable_notifications()
        = m_account.signedIn() ? m_provider.notifications() : NotificationList();
    return snapshot;
}

StatsUpdate ServiceCore::statsSnapshot()
{
    StatsUpdate stats;
    // Goes by the book, so a tunnel that is not running has an entry too, keyed by its id.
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
    // Snapshot and opening happen in one turn of the event loop, so no change can be broadcast
    // between them and be missed.
    m_streams.state.open(outbox, { stateSnapshot() });
}

void ServiceCore::openLogStream(const Outbox<Log> &outbox)
{
    m_log.open(outbox);
}

void ServiceCore::openTunnelStream(const Outbox<TunnelUpdate> &outbox)
{
    m_streams.tunnels.open(outbox, m_book.listMessages());
}

void ServiceCore::openStatsStream(const Outbox<StatsUpdate> &outbox)
{
    m_streams.stats.open(outbox, { statsSnapshot() });
}
