#include "LauncherModel.h"

#include "Alerts.h"
#include "BundleInfo.h"
#include "CommandErrorText.h"
#include "ComponentVersionCheck.h"
#include "ConnectLoop.h"
#include "DaemonHost.h"
#include "Diagnostic.h"
#include "LogIntake.h"
#include "NaturalOrder.h"
#include "Notifications.h"
#include "StoredAssignment.h"
#include "StreamHandlers.h"
#include "UserDefaults.h"
#include "Workspace.h"

#include <QTimer>

#include <grpcpp/support/status_code_enum.h>

#include <algorithm>

namespace {

namespace Key {
const QString tunnelSortField = QStringLiteral("tunnelSortField");
const QString tunnelSortDescending = QStringLiteral("tunnelSortDescending");
const QString tunnelSortStarredFirst = QStringLiteral("tunnelSortStarredFirst");
const QString starredTunnelIDs = QStringLiteral("starredTunnelIDs");
} // namespace Key

constexpr int noticeDurationMs = 2500;
constexpr int connectionGraceMs = 5000;

// Reads a stored star: whole numbers that fit a tunnel id; anything else in
// the list is skipped.
std::optional<qint32> starredId(const QVariant &element)
{
    bool ok = false;
    const qint64 number = element.toString().trimmed().toLongLong(&ok);
    if (!ok || number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(number);
}

// Assigns and announces, or does nothing when the value is the same.
template<class T, class Signal> void assign(LauncherModel *model, T &field, const T &value, Signal changed)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(model->*changed)();
}

// Assigns and announces a service message. Messages have no equality, so
// every one that arrives is announced.
template<class T, class Signal> void replace(LauncherModel *model, T &field, const T &value, Signal changed)
{
    field = value;
    Q_EMIT(model->*changed)();
}

} // namespace

LauncherModel::LauncherModel(const Platform &platform, const DaemonTiming &daemonTiming, QObject *parent)
    : QObject(parent)
    , m_platform(platform)
    , m_collator(naturalOrderCollator())
{
    m_preferences = new Preferences(
        *m_platform.defaults, *m_platform.loginItem, *m_platform.notifications, *m_platform.alerts, this);
    readTunnelListPreferences();
    startServiceWork(daemonTiming);
}

LauncherModel::~LauncherModel()
{
    // The connection goes first: it still refers to the stream handlers.
    delete m_connectLoop;
}

void LauncherModel::readTunnelListPreferences()
{
    UserDefaults &defaults = *m_platform.defaults;
    defaults.registerDefaults({
        { Key::tunnelSortField, QStringLiteral("name") },
        { Key::tunnelSortDescending, false },
        { Key::tunnelSortStarredFirst, true },
        { Key::starredTunnelIDs, QVariantList() },
    });
    m_tunnelSortField
        = TunnelListOptions::fromRawValue<TunnelSortField>(defaults.stringValue(Key::tunnelSortField))
              .value_or(TunnelSortField::Name);
    m_tunnelSortDescending = defaults.boolValue(Key::tunnelSortDescending);
    m_tunnelSortStarredFirst = defaults.boolValue(Key::tunnelSortStarredFirst);
    for (const QVariant &element : defaults.arrayValue(Key::starredTunnelIDs)) {
        if (const auto id = starredId(element))
            m_starredTunnelIDs.insert(*id);
    }
}

void LauncherModel::startServiceWork(const DaemonTiming &daemonTiming)
{
    m_daemon = new DaemonHost(
        *this, *m_platform.processes, *m_platform.workspace, *m_platform.alerts, daemonTiming, this);
    // Until a connection comes up, the window shows the service-starting
    // banner for a grace period.
    QTimer::singleShot(connectionGraceMs, this, [this] { setConnectionError(true); });
    m_versionCheck
        = new ComponentVersionCheck(*this, *m_daemon, *m_platform.processes, m_platform.bundleInfo, this);
    m_streamHandlers = std::make_unique<StreamHandlers>(*this, *m_versionCheck);
    if (m_platform.serviceSocket.isEmpty()) {
        // Without a shared container there is nothing to connect to; the
        // window keeps showing that the service is not reachable.
        diagnostic(QStringLiteral("No service socket path; not connecting to the service"));
        return;
    }
    m_connectLoop = new ConnectLoop(*m_streamHandlers, m_platform.serviceSocket, this);
    // Starts once construction is over, like the service host's first look.
    QTimer::singleShot(0, m_connectLoop, &ConnectLoop::start);
}

void LauncherModel::setPopupContent(QObject *content)
{
    if (m_popupContent == content)
        return;
    if (m_popupContent)
        disconnect(m_popupContent, &QObject::destroyed, this, nullptr);
    m_popupContent = content;
    // Content that goes away by itself empties the slot, and views hear of
    // it: a popup layer must not stay up over nothing.
    if (content)
        connect(content, &QObject::destroyed, this, [this] {
            m_popupContent = nullptr;
            Q_EMIT popupContentChanged();
        });
    Q_EMIT popupContentChanged();
}

void LauncherModel::showNotice(const QString &message)
{
    const int generation = ++m_noticeGeneration;
    m_noticeMessage = message;
    Q_EMIT noticeMessageChanged();
    QTimer::singleShot(noticeDurationMs, this, [this, generation] {
        if (m_noticeGeneration != generation)
            return;
        m_noticeMessage = QString();
        Q_EMIT noticeMessageChanged();
    });
}

QFuture<void> LauncherModel::showAlert(const QString &title, const QString &message)
{
    return m_platform.alerts->warning(title, message);
}

void LauncherModel::setConnected(bool connected)
{
    assign(this, m_connected, connected, &LauncherModel::connectedChanged);
}

void LauncherModel::setConnectionError(bool error)
{
    assign(this, m_connectionError, error, &LauncherModel::connectionErrorChanged);
}

void LauncherModel::setRpc(std::optional<VelmuxServiceAsyncClient> client)
{
    m_rpc = std::move(client);
}

void LauncherModel::setBundledComponentCheckState(BundledComponentCheckState state)
{
    m_bundledComponentCheckState = state;
}

void LauncherModel::setUser(const User &user)
{
    replace(this, m_user, user, &LauncherModel::userChanged);
}

void LauncherModel::setNotifications(const NotificationList &notifications)
{
    replace(this, m_notifications, notifications, &LauncherModel::notificationsChanged);
}

void LauncherModel::setConfig(const ServiceConfig &config)
{
    replace(this, m_config, config, &LauncherModel::configChanged);
}

void LauncherModel::setUpdate(const SoftwareUpdate &update)
{
    replace(this, m_update, update, &LauncherModel::updateChanged);
}

void LauncherModel::mergeNodes(const NodeList &list)
{
    QMetaObject::invokeMethod(
        this,
        [this, list, generation = m_mirrorGeneration] {
            // The connection that sent the list has ended and the model was
            // emptied since: its nodes must not come back.
            if (generation != m_mirrorGeneration)
                return;
            for (const auto &[id, proto] : list.nodes()) {
                if (NodeModel *old = m_nodes.value(id))
                    old->deleteLater();
                m_nodes.insert(id, new NodeModel(proto, this));
            }
            Q_EMIT nodesChanged();
        },
        Qt::QueuedConnection);
}

TunnelModel *LauncherModel::appendTunnel(const Tunnel &tunnel)
{
    auto *model = new TunnelModel(tunnel, this, this);
    model->setStats(m_tunnelStats.value(tunnel.id()));
    connect(model, &TunnelModel::protoChanged, this, [this, model] { Q_EMIT tunnelProtoChanged(model); });
    connect(model, &TunnelModel::statsChanged, this, [this, model] { Q_EMIT tunnelStatsChanged(model); });
    m_tunnels.append(model);
    Q_EMIT tunnelsChanged();
    return model;
}

void LauncherModel::updateTunnel(const Tunnel &tunnel)
{
    // The tunnel is chosen now, when the message is handled, and the step
    // only applies if that tunnel is still listed: messages come in batches,
    // and a delete or clear followed by a new add of the same id in the same
    // batch must not receive the older record.
    const auto found = std::find_if(
        m_tunnels.cbegin(), m_tunnels.cend(), [&](const TunnelModel *t) { return t->id() == tunnel.id(); });
    if (found == m_tunnels.cend())
        return;
    QMetaObject::invokeMethod(
        this,
        [this, tunnel, target = QPointer<TunnelModel>(*found)] {
            if (target && m_tunnels.contains(target.get()))
                target->setProto(tunnel);
        },
        Qt::QueuedConnection);
}

void LauncherModel::deleteTunnel(qint32 id)
{
    QList<TunnelModel *> removed;
    m_tunnels.removeIf([&](TunnelModel *t) {
        if (t->id() != id)
            return false;
        removed.append(t);
        return true;
    });
    if (!removed.isEmpty())
        Q_EMIT tunnelsChanged();
    releaseTunnels(removed);
    m_tunnelStats.remove(id);
    if (m_starredTunnelIDs.contains(id)) {
        QSet<qint32> stars = m_starredTunnelIDs;
        stars.remove(id);
        setStarredTunnelIDs(stars);
    }
}

void LauncherModel::clearTunnels()
{
    const QList<TunnelModel *> removed = std::exchange(m_tunnels, {});
    Q_EMIT tunnelsChanged();
    releaseTunnels(removed);
}

void LauncherModel::releaseTunnels(const QList<TunnelModel *> &tunnels)
{
    // Views may still hold them until they have seen the change.
    for (TunnelModel *tunnel : tunnels) {
        tunnel->disconnect(this);
        tunnel->deleteLater();
    }
}

void LauncherModel::applyTunnelStats(qint32 id, const StatsEntry &entry)
{
    m_tunnelStats.insert(id, entry);
    const auto found = std::find_if(
        m_tunnels.cbegin(), m_tunnels.cend(), [id](const TunnelModel *t) { return t->id() == id; });
    if (found != m_tunnels.cend())
        (*found)->setStats(entry);
}

void LauncherModel::setTunnelFilter(const QString &filter)
{
    assign(this, m_tunnelFilter, filter, &LauncherModel::tunnelFilterChanged);
}

void LauncherModel::setTunnelStateFilter(TunnelStateFilter filter)
{
    assignFilter(m_tunnelStateFilter, filter, &LauncherModel::tunnelStateFilterChanged);
}

void LauncherModel::setTunnelTypeFilter(TunnelTypeFilter filter)
{
    assignFilter(m_tunnelTypeFilter, filter, &LauncherModel::tunnelTypeFilterChanged);
}

void LauncherModel::setTunnelStarFilter(bool starredOnly)
{
    assignFilter(m_tunnelStarFilter, starredOnly, &LauncherModel::tunnelStarFilterChanged);
}

template<class T> void LauncherModel::assignFilter(T &field, const T &value, void (LauncherModel::*changed)())
{
    const bool wasActive = isTunnelFilterActive();
    assign(this, field, value, changed);
    if (wasActive != isTunnelFilterActive())
        Q_EMIT tunnelFilterActiveChanged();
}

void LauncherModel::setTunnelSortField(TunnelSortField field)
{
    assignStored(this, *m_platform.defaults, Key::tunnelSortField, m_tunnelSortField, field,
        TunnelListOptions::rawValue(field), &LauncherModel::tunnelSortFieldChanged);
}

void LauncherModel::setTunnelSortDescending(bool descending)
{
    assignStored(this, *m_platform.defaults, Key::tunnelSortDescending, m_tunnelSortDescending, descending,
        descending, &LauncherModel::tunnelSortDescendingChanged);
}

void LauncherModel::setTunnelSortStarredFirst(bool starredFirst)
{
    assignStored(this, *m_platform.defaults, Key::tunnelSortStarredFirst, m_tunnelSortStarredFirst,
        starredFirst, starredFirst, &LauncherModel::tunnelSortStarredFirstChanged);
}

void LauncherModel::setStarredTunnelIDs(const QSet<qint32> &ids)
{
    QList<qint64> sorted(ids.cbegin(), ids.cend());
    std::sort(sorted.begin(), sorted.end());
    QVariantList stored;
    for (const qint64 id : sorted)
        stored.append(id);
    m_platform.defaults->setValue(Key::starredTunnelIDs, stored);
    m_starredTunnelIDs = ids;
    Q_EMIT starredTunnelIDsChanged();
}

TunnelListQuery LauncherModel::tunnelListQuery() const
{
    return TunnelListQuery({ m_tunnelFilter, m_tunnelStateFilter, m_tunnelTypeFilter, m_tunnelStarFilter,
        m_tunnelSortField, m_tunnelSortDescending, m_tunnelSortStarredFirst, m_starredTunnelIDs });
}

QList<TunnelModel *> LauncherModel::displayedTunnels() const
{
    return tunnelListQuery().apply(m_tunnels);
}

bool LauncherModel::isTunnelFilterActive() const
{
    return m_tunnelStateFilter != TunnelStateFilter::All || m_tunnelTypeFilter != TunnelTypeFilter::All
        || m_tunnelStarFilter;
}

void LauncherModel::toggleTunnelStar(int id)
{
    QSet<qint32> stars = m_starredTunnelIDs;
    if (!stars.remove(id))
        stars.insert(id);
    setStarredTunnelIDs(stars);
}

void LauncherModel::clearTunnelFilters()
{
    setTunnelStateFilter(TunnelStateFilter::All);
    setTunnelTypeFilter(TunnelTypeFilter::All);
    setTunnelStarFilter(false);
}

bool LauncherModel::tunnelMatchesFilters(const TunnelModel &tunnel, const QString &query) const
{
    return tunnelListQuery().matches(tunnel, query);
}

int LauncherModel::compareTunnels(const TunnelModel &a, const TunnelModel &b) const
{
    return tunnelListQuery().compare(a, b);
}

bool LauncherModel::tunnelSortsBefore(const TunnelModel &a, const TunnelModel &b) const
{
    return tunnelListQuery().sortsBefore(a, b);
}

void LauncherModel::appendLog(const Log &message)
{
    LogRecord record;
    switch (message.category()) {
    case Log::Unknown:
        return;
    case Log::Alert:
        postStatusNotification(message);
        return;
    case Log::Frpc:
        record = LogIntake::frpcRecord(message);
        break;
    default:
        record = LogIntake::serviceRecord(message, m_logDateFormatter);
        break;
    }
    m_logs.append(record);
    Q_EMIT logAppended(record);
    QMetaObject::invokeMethod(this, &LauncherModel::countNextLog, Qt::QueuedConnection);
}

void LauncherModel::countNextLog()
{
    const LogList::Bookkeeping done = m_logs.countNext();
    if (done.trimmed > 0)
        Q_EMIT logsTrimmed(done.trimmed);
    if (done.countsChanged)
        Q_EMIT logFiltersChanged();
}

void LauncherModel::postStatusNotification(const Log &message)
{
    // 0 shows every alert, 2 only problems; 1 and unknown modes show none.
    // Levels are an open set on the wire: a number without a name is no
    // problem we know of.
    const Log::Level level = message.level();
    const bool problem = level == Log::Warn || level == Log::Error || level == Log::Fatal;
    if (const int mode = m_preferences->notificationMode(); mode != 0 && !(mode == 2 && problem))
        return;
    m_platform.notifications->post(QStringLiteral("StatusNotification"),
        QString::fromStdString(message.source()), QString::fromStdString(message.data()));
}

void LauncherModel::clearLogs()
{
    m_logs.clear();
    Q_EMIT logsCleared();
    Q_EMIT logFiltersChanged();
}

void LauncherModel::resetServiceState()
{
    ++m_mirrorGeneration;
    setUser(User());
    setConfig(ServiceConfig());
    setUpdate(SoftwareUpdate());
    setNotifications(NotificationList());
    clearLogs();
    const QList<NodeModel *> nodes = m_nodes.values();
    m_nodes.clear();
    Q_EMIT nodesChanged();
    for (NodeModel *node : nodes)
        node->deleteLater();
    clearTunnels();
    m_tunnelStats.clear();
}

QVariantMap LauncherModel::nodesForViews() const
{
    QVariantMap map;
    for (auto it = m_nodes.cbegin(); it != m_nodes.cend(); ++it)
        map.insert(QString::number(it.key()), QVariant::fromValue(it.value()));
    return map;
}

QList<int> LauncherModel::starredTunnelIDList() const
{
    QList<int> ids(m_starredTunnelIDs.cbegin(), m_starredTunnelIDs.cend());
    std::sort(ids.begin(), ids.end());
    return ids;
}

QVariantMap LauncherModel::logFiltersForViews() const
{
    QVariantMap map;
    for (auto it = m_logs.sourceCounts().cbegin(); it != m_logs.sourceCounts().cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

namespace {

// Drops a reply: most commands only care whether the call went through.
template<class Reply> QFuture<void> completion(QFuture<Reply> reply)
{
    return reply.then([](const Reply &) {});
}

// Sends a command with the current client. Without a connection nothing is
// sent, and the command fails: counting it as done would, say, close the
// create-tunnel window and lose the user's new tunnel.
template<class Send>
QFuture<void> withClient(const std::optional<VelmuxServiceAsyncClient> &client, Send send)
{
    if (!client)
        return QtFuture::makeExceptionalFuture(notConnectedError());
    return send(*client);
}

} // namespace

void LauncherModel::runCommand(
    const CommandOperation &operation, std::function<void()> then, std::function<void(bool)> done)
{
    auto finish = [then, done](bool succeeded) {
        if (then)
            then();
        if (done)
            done(succeeded);
    };
    operation()
        .then(this, [finish] { finish(true); })
        .onFailed(this,
            [this, finish](const RpcError &error) { showCommandError(error, [finish] { finish(false); }); })
        .onFailed(this, [this, finish] {
            // Operations fail with RpcError only; anything else is our own
            // fault, and still ends the command.
            showCommandError(RpcError(grpc::StatusCode::INTERNAL, QStringLiteral("Unexpected failure")),
                [finish] { finish(false); });
        });
}

void LauncherModel::showCommandError(const RpcError &error, std::function<void()> finish)
{
    const CommandErrorText text = CommandErrorText::of(error);
    m_platform.alerts->warning(text.title, text.detail).then(this, finish);
}

QFuture<void> LauncherModel::applyConfig()
{
    return m_configSender.send(m_config);
}

QFuture<void> LauncherModel::sendConfig(const ServiceConfig &config)
{
    return withClient(m_rpc,
        [&](const VelmuxServiceAsyncClient &client) { return completion(client.updateConfig(config)); });
}

QFuture<void> LauncherModel::sendLogin(const QString &token)
{
    LoginRequest request;
    request.set_token(token.toStdString());
    return withClient(
        m_rpc, [&](const VelmuxServiceAsyncClient &client) { return completion(client.login(request)); });
}

QFuture<void> LauncherModel::sendLogout()
{
    return withClient(m_rpc,
        [this](const VelmuxServiceAsyncClient &client) { return completion(client.logout(m_rpcEmpty)); });
}

QFuture<void> LauncherModel::sendReloadNodes()
{
    ReloadNodesRequest request;
    request.set_force(true);
    return withClient(m_rpc,
        [&](const VelmuxServiceAsyncClient &client) { return completion(client.reloadNodes(request)); });
}

QFuture<void> LauncherModel::sendReloadTunnels()
{
    return withClient(m_rpc, [this](const VelmuxServiceAsyncClient &client) {
        return completion(client.reloadTunnels(m_rpcEmpty));
    });
}

QFuture<void> LauncherModel::sendCheckUpdate()
{
    return withClient(m_rpc, [this](const VelmuxServiceAsyncClient &client) {
        return client.checkUpdate(m_rpcEmpty).then(this, [this](const SoftwareUpdate &update) {
            setUpdate(update);
            if (update.status() == SoftwareUpdate::NoUpdate)
                QTimer::singleShot(0, this,
                    [this] { showAlert(QStringLiteral("提示"), QStringLiteral("当前没有可用更新")); });
            else if (update.status() == SoftwareUpdate::Failed)
                QTimer::singleShot(0, this, [this] {
                    showAlert(QStringLiteral("检查更新失败"), QStringLiteral("更新检查失败, 请查看日志输出"));
                });
        });
    });
}

QFuture<void> LauncherModel::sendConfirmUpdate()
{
    if (!m_rpc) {
        Q_EMIT terminationRequested();
        return QtFuture::makeReadyFuture();
    }
    return m_rpc->confirmUpdate(m_rpcEmpty).then(this, [this](const Empty &) {
        Q_EMIT terminationRequested();
    });
}

QFuture<void> LauncherModel::sendTunnelUpdate(const TunnelUpdate &update)
{
    return withClient(m_rpc,
        [&](const VelmuxServiceAsyncClient &client) { return completion(client.updateTunnel(update)); });
}

QFuture<void> LauncherModel::sendAuthTunnel(const TunnelAuthRequest &request)
{
    return withClient(m_rpc,
        [&](const VelmuxServiceAsyncClient &client) { return completion(client.authTunnel(request)); });
}

QFuture<void> LauncherModel::sendClearLog()
{
    return withClient(m_rpc,
        [this](const VelmuxServiceAsyncClient &client) { return completion(client.clearLog(m_rpcEmpty)); });
}

QFuture<void> LauncherModel::sendOpenCWD()
{
    return withClient(m_rpc,
        [this](const VelmuxServiceAsyncClient &client) { return completion(client.openCWD(m_rpcEmpty)); });
}

void LauncherModel::confirmUpdate()
{
    runCommand([this] { return sendConfirmUpdate(); });
}

void LauncherModel::editConfig(const std::function<void(ServiceConfig &)> &edit)
{
    ServiceConfig config = m_config;
    edit(config);
    setConfig(config);
    // Not undone when the call fails: the service's next snapshot corrects it.
    QTimer::singleShot(0, this, [this] { runCommand([this] { return applyConfig(); }); });
}

void LauncherModel::setBypassProxy(bool enabled)
{
    editConfig([enabled](ServiceConfig &config) { config.set_bypass_proxy(enabled); });
}

void LauncherModel::setAutoUpdateCheck(bool enabled)
{
    editConfig([enabled](ServiceConfig &config) { config.set_update_interval(enabled ? 86400 : -1); });
}

void LauncherModel::setFrpcLogLevel(const QString &level)
{
    editConfig([level](ServiceConfig &config) { config.set_frpc_log_level(level.toStdString()); });
}

void LauncherModel::setFrpcTrafficOpt(int value)
{
    editConfig([value](ServiceConfig &config) { config.set_frpc_traffic_opt(value); });
}

void LauncherModel::setFrpcForceTls(bool enabled)
{
    editConfig([enabled](ServiceConfig &config) { config.set_frpc_force_tls(enabled); });
}

bool LauncherModel::remoteManagement() const
{
    return m_config.remote_management() && m_config.remote_management_key() == "SET";
}

void LauncherModel::setRemoteManagement(bool enabled)
{
    editConfig([enabled](ServiceConfig &config) { config.set_remote_management(enabled); });
}

QString LauncherModel::launcherVersion() const
{
    return m_platform.bundleInfo ? m_platform.bundleInfo->launcherVersion : QString();
}

QString LauncherModel::providerHost() const
{
    return m_platform.bundleInfo ? m_platform.bundleInfo->providerHost : QString();
}

QString LauncherModel::providerDocsHost() const
{
    return m_platform.bundleInfo ? m_platform.bundleInfo->providerDocsHost : QString();
}

void LauncherModel::setReduceMotion(bool reduce)
{
    assign(this, m_reduceMotion, reduce, &LauncherModel::reduceMotionChanged);
}

void LauncherModel::setDarkAppearance(bool dark)
{
    assign(this, m_darkAppearance, dark, &LauncherModel::darkAppearanceChanged);
}

void LauncherModel::openUrl(const QString &url)
{
    m_platform.workspace->openUrl(QUrl(url));
}
