#pragma once

#include "BundledComponentCheckState.h"
#include "ConfigSender.h"
#include "DaemonTiming.h"
#include "LogDateFormatter.h"
#include "LogList.h"
#include "NodeModel.h"
#include "Platform.h"
#include "Preferences.h"
#include "TunnelListOptions.h"
#include "TunnelListQuery.h"
#include "TunnelModel.h"
#include "VelmuxServiceAsyncClient.h"
#include "velmux.pb.h"

#include <QCollator>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class ComponentVersionCheck;
class ConnectLoop;
class DaemonHost;
class StreamHandlers;

Q_DECLARE_METATYPE(User)
Q_DECLARE_METATYPE(ServiceConfig)
Q_DECLARE_METATYPE(SoftwareUpdate)
Q_DECLARE_METATYPE(NotificationList)

// The launcher's one observable model: connection state, the mirrors of the
// service's state, the tunnel, node and log collections, the tunnel list's
// stored options and the little UI state several views share; the launcher's
// own settings are its part `preferences`. Main thread only.
//
// Who writes what:
// - Views call the property setters, showNotice, showAlert, the starring and
//   filter operations.
// - The service connection sets rpc, connected and connectionError, the
//   mirrors (setUser, setConfig, setUpdate, setNotifications), calls
//   mergeNodes, the tunnel list operations (appendTunnel, updateTunnel,
//   deleteTunnel, clearTunnels, applyTunnelStats) and appendLog for what the
//   streams bring, and resetServiceState when a connection ends.
class LauncherModel : public QObject {
    Q_OBJECT
    // The launcher's own settings.
    Q_PROPERTY(Preferences *preferences READ preferencesForViews CONSTANT)
    // A QML Component the main window shows as its one modal popup, or null.
    Q_PROPERTY(QObject *popupContent READ popupContent WRITE setPopupContent NOTIFY popupContentChanged)
    Q_PROPERTY(QString noticeMessage READ noticeMessage NOTIFY noticeMessageChanged)
    Q_PROPERTY(bool connected READ connected WRITE setConnected NOTIFY connectedChanged)
    Q_PROPERTY(
        bool connectionError READ connectionError WRITE setConnectionError NOTIFY connectionErrorChanged)
    Q_PROPERTY(QVariantMap nodes READ nodesForViews NOTIFY nodesChanged)
    Q_PROPERTY(QList<TunnelModel *> tunnels READ tunnels NOTIFY tunnelsChanged)
    Q_PROPERTY(QString tunnelFilter READ tunnelFilter WRITE setTunnelFilter NOTIFY tunnelFilterChanged)
    Q_PROPERTY(TunnelListOptions::TunnelStateFilter tunnelStateFilter READ tunnelStateFilter WRITE
            setTunnelStateFilter NOTIFY tunnelStateFilterChanged)
    Q_PROPERTY(TunnelListOptions::TunnelTypeFilter tunnelTypeFilter READ tunnelTypeFilter WRITE
            setTunnelTypeFilter NOTIFY tunnelTypeFilterChanged)
    Q_PROPERTY(
        bool tunnelStarFilter READ tunnelStarFilter WRITE setTunnelStarFilter NOTIFY tunnelStarFilterChanged)
    Q_PROPERTY(bool isTunnelFilterActive READ isTunnelFilterActive NOTIFY tunnelFilterActiveChanged)
    Q_PROPERTY(TunnelListOptions::TunnelSortField tunnelSortField READ tunnelSortField WRITE
            setTunnelSortField NOTIFY tunnelSortFieldChanged)
    Q_PROPERTY(bool tunnelSortDescending READ tunnelSortDescending WRITE setTunnelSortDescending NOTIFY
            tunnelSortDescendingChanged)
    Q_PROPERTY(bool tunnelSortStarredFirst READ tunnelSortStarredFirst WRITE setTunnelSortStarredFirst NOTIFY
            tunnelSortStarredFirstChanged)
    Q_PROPERTY(QList<int> starredTunnelIDs READ starredTunnelIDList NOTIFY starredTunnelIDsChanged)
    Q_PROPERTY(QVariantMap logFilters READ logFiltersForViews NOTIFY logFiltersChanged)
    Q_PROPERTY(User user READ user WRITE setUser NOTIFY userChanged)
    Q_PROPERTY(
        NotificationList notifications READ notifications WRITE setNotifications NOTIFY notificationsChanged)
    Q_PROPERTY(ServiceConfig config READ config WRITE setConfig NOTIFY configChanged)
    Q_PROPERTY(SoftwareUpdate update READ update WRITE setUpdate NOTIFY updateChanged)
    // What the views read of the mirrors and the installation.
    Q_PROPERTY(int userStatus READ userStatus NOTIFY userChanged)
    Q_PROPERTY(int updateStatus READ updateStatus NOTIFY updateChanged)
    Q_PROPERTY(QString updateUrl READ updateUrl NOTIFY updateChanged)
    Q_PROPERTY(double downloadCompleted READ downloadCompleted NOTIFY updateChanged)
    Q_PROPERTY(double downloadTotal READ downloadTotal NOTIFY updateChanged)
    Q_PROPERTY(QString serviceVersion READ serviceVersion NOTIFY updateChanged)
    Q_PROPERTY(QString frpcVersion READ frpcVersion NOTIFY updateChanged)
    Q_PROPERTY(QString launcherVersion READ launcherVersion CONSTANT)
    Q_PROPERTY(QString providerHost READ providerHost CONSTANT)
    Q_PROPERTY(QString providerDocsHost READ providerDocsHost CONSTANT)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(bool darkAppearance READ darkAppearance WRITE setDarkAppearance NOTIFY darkAppearanceChanged)

public:
    explicit LauncherModel(
        const Platform &platform, const DaemonTiming &daemonTiming = {}, QObject *parent = nullptr);
    ~LauncherModel() override;

    bool preview() const { return false; }
    // Starts, watches and stops the service process.
    DaemonHost *daemon() const { return m_daemon; }

    QObject *popupContent() const { return m_popupContent; }
    void setPopupContent(QObject *content);

    // Null while no notice shows.
    QString noticeMessage() const { return m_noticeMessage; }
    int noticeGeneration() const { return m_noticeGeneration; }
    // Shows the message for 2.5 seconds; a newer notice replaces it and gets
    // its own full 2.5 seconds.
    Q_INVOKABLE void showNotice(const QString &message);
    // A warning alert; the future finishes when the user dismisses it.
    QFuture<void> showAlert(const QString &title, const QString &message);

    bool connected() const { return m_connected; }
    void setConnected(bool connected);
    bool connectionError() const { return m_connectionError; }
    void setConnectionError(bool error);

    Preferences &preferences() { return *m_preferences; }
    const Preferences &preferences() const { return *m_preferences; }

    // The connection's client; absent while no connection lives.
    const std::optional<VelmuxServiceAsyncClient> &rpc() const { return m_rpc; }
    void setRpc(std::optional<VelmuxServiceAsyncClient> client);
    const Empty &rpcEmpty() const { return m_rpcEmpty; }
    BundledComponentCheckState bundledComponentCheckState() const { return m_bundledComponentCheckState; }
    void setBundledComponentCheckState(BundledComponentCheckState state);

    // Mirrors of the service's state.
    const User &user() const { return m_user; }
    void setUser(const User &user);
    const NotificationList &notifications() const { return m_notifications; }
    void setNotifications(const NotificationList &notifications);
    const ServiceConfig &config() const { return m_config; }
    void setConfig(const ServiceConfig &config);
    const SoftwareUpdate &update() const { return m_update; }
    void setUpdate(const SoftwareUpdate &update);

    // Nodes by id. mergeNodes runs as a separate step after the current one:
    // it adds or replaces the nodes of the list and keeps the others.
    const QMap<qint32, NodeModel *> &nodes() const { return m_nodes; }
    NodeModel *node(qint32 id) const { return m_nodes.value(id); }
    void mergeNodes(const NodeList &list);

    // Tunnels in the service's order. Ids need not be unique.
    const QList<TunnelModel *> &tunnels() const { return m_tunnels; }
    // Appends a new tunnel, starting with the counters kept for its id.
    TunnelModel *appendTunnel(const Tunnel &tunnel);
    // As a separate step after the current one: replaces the record of the
    // first tunnel with this id, keeping its place and counters. Dropped when
    // that tunnel has left the list in between.
    void updateTunnel(const Tunnel &tunnel);
    // Removes every tunnel with this id, its counters and its star.
    void deleteTunnel(qint32 id);
    // Empties the list; counters and stars stay.
    void clearTunnels();
    // Last counters per tunnel id, also for tunnels not in the list yet.
    const QHash<qint32, StatsEntry> &tunnelStats() const { return m_tunnelStats; }
    void applyTunnelStats(qint32 id, const StatsEntry &entry);

    // Tunnel list options.
    QString tunnelFilter() const { return m_tunnelFilter; }
    void setTunnelFilter(const QString &filter);
    TunnelStateFilter tunnelStateFilter() const { return m_tunnelStateFilter; }
    void setTunnelStateFilter(TunnelStateFilter filter);
    TunnelTypeFilter tunnelTypeFilter() const { return m_tunnelTypeFilter; }
    void setTunnelTypeFilter(TunnelTypeFilter filter);
    bool tunnelStarFilter() const { return m_tunnelStarFilter; }
    void setTunnelStarFilter(bool starredOnly);
    TunnelSortField tunnelSortField() const { return m_tunnelSortField; }
    void setTunnelSortField(TunnelSortField field);
    bool tunnelSortDescending() const { return m_tunnelSortDescending; }
    void setTunnelSortDescending(bool descending);
    bool tunnelSortStarredFirst() const { return m_tunnelSortStarredFirst; }
    void setTunnelSortStarredFirst(bool starredFirst);
    const QSet<qint32> &starredTunnelIDs() const { return m_starredTunnelIDs; }
    void setStarredTunnelIDs(const QSet<qint32> &ids);

    // The tunnels the tab shows: filtered, then sorted.
    QList<TunnelModel *> displayedTunnels() const;
    // State, type or starred filter set; the text query does not count.
    bool isTunnelFilterActive() const;
    Q_INVOKABLE void toggleTunnelStar(int id);
    Q_INVOKABLE bool isTunnelStarred(int id) const { return m_starredTunnelIDs.contains(id); }
    Q_INVOKABLE void clearTunnelFilters();
    // query: already trimmed and lower-cased.
    bool tunnelMatchesFilters(const TunnelModel &tunnel, const QString &query) const;
    int compareTunnels(const TunnelModel &a, const TunnelModel &b) const;
    bool tunnelSortsBefore(const TunnelModel &a, const TunnelModel &b) const;
    TunnelListQuery tunnelListQuery() const;
    // Natural, case-insensitive order in the user's locale.
    const QCollator &collator() const { return m_collator; }

    // Logs, oldest first, at most 4096 once bookkeeping has run.
    const std::deque<LogRecord> &logs() const { return m_logs.records(); }
    // Records per source.
    const QMap<QString, int> &logFilters() const { return m_logs.sourceCounts(); }
    // Takes one message of the log stream: drops Unknown, hands Alert to the
    // status notifications and appends everything else. Counting and trimming
    // follow as a separate step.
    void appendLog(const Log &message);
    void clearLogs();

    // Back to the state before any connection: mirrors, logs, nodes, tunnels
    // and counters. Preferences and stars stay. Node merges still
    // queued from before are dropped.
    void resetServiceState();

    // Commands. Each operation sends one call with the current client and
    // fails with the call's RpcError; without a client it sends nothing and
    // fails with notConnectedError(). Views start them through runCommand.
    using CommandOperation = std::function<QFuture<void>()>;
    // Awaits the operation; a failure shows the error alert first. then runs
    // after success and failure alike, then done with the outcome.
    void runCommand(const CommandOperation &operation, std::function<void()> then = {},
        std::function<void(bool)> done = {});
    // Sends the whole current configuration, once the configuration call
    // still running has finished (see ConfigSender).
    QFuture<void> applyConfig();
    QFuture<void> sendLogin(const QString &token);
    QFuture<void> sendLogout();
    QFuture<void> sendReloadNodes();
    QFuture<void> sendReloadTunnels();
    // Stores the answer in update and tells the user when there is none.
    QFuture<void> sendCheckUpdate();
    // Applies a downloaded update; the launcher quits once the service took it.
    QFuture<void> sendConfirmUpdate();
    QFuture<void> sendTunnelUpdate(const TunnelUpdate &update);
    QFuture<void> sendAuthTunnel(const TunnelAuthRequest &request);
    QFuture<void> sendClearLog();
    QFuture<void> sendOpenCWD();
    // The update banner's action, through the runner.
    Q_INVOKABLE void confirmUpdate();

    // Settings bound to the service configuration: each setter changes the
    // local copy, then sends the whole configuration.
    bool bypassProxy() const { return m_config.bypass_proxy(); }
    void setBypassProxy(bool enabled);
    bool autoUpdateCheck() const { return m_config.update_interval() > 0; }
    void setAutoUpdateCheck(bool enabled);
    QString frpcLogLevel() const { return QString::fromStdString(m_config.frpc_log_level()); }
    void setFrpcLogLevel(const QString &level);
    int frpcTrafficOpt() const { return m_config.frpc_traffic_opt(); }
    void setFrpcTrafficOpt(int value);
    bool frpcForceTls() const { return m_config.frpc_force_tls(); }
    void setFrpcForceTls(bool enabled);
    // On only while a password is set ("SET") and the switch is on.
    bool remoteManagement() const;
    void setRemoteManagement(bool enabled);

    int userStatus() const { return m_user.status(); }
    int updateStatus() const { return m_update.status(); }
    QString updateUrl() const { return QString::fromStdString(m_update.update_url()); }
    double downloadCompleted() const { return m_update.download_completed(); }
    double downloadTotal() const { return m_update.download_total(); }
    QString serviceVersion() const { return QString::fromStdString(m_update.service_version()); }
    QString frpcVersion() const { return QString::fromStdString(m_update.frpc_version()); }
    QString launcherVersion() const;
    QString providerHost() const;
    QString providerDocsHost() const;
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduce);
    bool darkAppearance() const { return m_darkAppearance; }
    void setDarkAppearance(bool dark);
    // Opens an http or https address in the browser; anything else is ignored.
    Q_INVOKABLE void openUrl(const QString &url);

Q_SIGNALS:
    void popupContentChanged();
    void noticeMessageChanged();
    void connectedChanged();
    void connectionErrorChanged();
    void userChanged();
    void notificationsChanged();
    void configChanged();
    void updateChanged();
    void nodesChanged();
    // The list itself: tunnels added, removed or reordered.
    void tunnelsChanged();
    // One tunnel's record or counters were replaced.
    void tunnelProtoChanged(TunnelModel *tunnel);
    void tunnelStatsChanged(TunnelModel *tunnel);
    void tunnelFilterChanged();
    void tunnelStateFilterChanged();
    void tunnelTypeFilterChanged();
    void tunnelStarFilterChanged();
    void tunnelFilterActiveChanged();
    void tunnelSortFieldChanged();
    void tunnelSortDescendingChanged();
    void tunnelSortStarredFirstChanged();
    void starredTunnelIDsChanged();
    // Incremental changes of logs, for views that follow the list.
    void logAppended(const LogRecord &record);
    void logsTrimmed(qsizetype count);
    void logsCleared();
    void logFiltersChanged();
    void reduceMotionChanged();
    void darkAppearanceChanged();
    // The launcher should quit (an update is being applied).
    void terminationRequested();

private:
    void readTunnelListPreferences();
    void startServiceWork(const DaemonTiming &daemonTiming);
    void postStatusNotification(const Log &message);
    void editConfig(const std::function<void(ServiceConfig &)> &edit);
    QFuture<void> sendConfig(const ServiceConfig &config);
    void showCommandError(const RpcError &error, std::function<void()> finish);
    void countNextLog();
    template<class T> void assignFilter(T &field, const T &value, void (LauncherModel::*changed)());
    void releaseTunnels(const QList<TunnelModel *> &tunnels);
    Preferences *preferencesForViews() const { return m_preferences; }
    QVariantMap nodesForViews() const;
    QList<int> starredTunnelIDList() const;
    QVariantMap logFiltersForViews() const;

    Platform m_platform;
    Preferences *m_preferences = nullptr;
    QPointer<QObject> m_popupContent;
    QString m_noticeMessage;
    int m_noticeGeneration = 0;
    bool m_connected = false;
    bool m_connectionError = false;
    Empty m_rpcEmpty;
    std::optional<VelmuxServiceAsyncClient> m_rpc;
    BundledComponentCheckState m_bundledComponentCheckState = BundledComponentCheckState::Initial;
    // Bumped by every reset: node merges still queued from before a reset
    // are dropped.
    quint64 m_mirrorGeneration = 0;
    QMap<qint32, NodeModel *> m_nodes;
    QList<TunnelModel *> m_tunnels;
    QHash<qint32, StatsEntry> m_tunnelStats;
    QString m_tunnelFilter;
    TunnelStateFilter m_tunnelStateFilter = TunnelStateFilter::All;
    TunnelTypeFilter m_tunnelTypeFilter = TunnelTypeFilter::All;
    bool m_tunnelStarFilter = false;
    TunnelSortField m_tunnelSortField = TunnelSortField::Name;
    bool m_tunnelSortDescending = false;
    bool m_tunnelSortStarredFirst = true;
    QSet<qint32> m_starredTunnelIDs;
    LogList m_logs;
    LogDateFormatter m_logDateFormatter;
    User m_user;
    NotificationList m_notifications;
    ServiceConfig m_config;
    ConfigSender m_configSender { [this](const ServiceConfig &config) { return sendConfig(config); } };
    SoftwareUpdate m_update;
    QCollator m_collator;
    bool m_reduceMotion = false;
    bool m_darkAppearance = false;
    DaemonHost *m_daemon = nullptr;
    ComponentVersionCheck *m_versionCheck = nullptr;
    std::unique_ptr<StreamHandlers> m_streamHandlers;
    ConnectLoop *m_connectLoop = nullptr;
};
