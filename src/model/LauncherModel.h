#pragma once

#include "DaemonTiming.h"
#include "LocalTargetProbe.h"
#include "LogStore.h"
#include "PasteboardLogActions.h"
#include "Platform.h"
#include "Preferences.h"
#include "ServiceCommands.h"
#include "ServiceMirror.h"
#include "ServiceSettings.h"
#include "ServiceTunnelActions.h"
#include "TunnelListModel.h"
#include "TunnelStore.h"
#include "ViewState.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class ComponentVersionCheck;
class ConnectLoop;
class DaemonHost;
class StreamHandlers;

// The launcher's one observable model, the root every view reads. It owns
// parts with one job each and shows them as constant properties:
// - preferences: the launcher's own settings;
// - service: what the service last sent, and the connection flags;
// - settings: the settings kept in the service's configuration;
// - commands: the service's commands and the runner that reports failures;
// - tunnels: the tunnel list as the grid shows it, with its options;
// - tunnelActions: what the tunnel tab does to a tunnel beyond switching it;
// - logs: the log records;
// - logActions: what the log text does beyond showing them (the clipboard);
// - view: the notice, the popup and alerts, shared by views.
// Behind them it runs the connection to the service, the service host and
// the component version check. Main thread only.
//
//   owns:   preferences: Preferences; service: ServiceMirror (with its NodeDirectory);
//           settings: ServiceSettings (edits the mirror, runs commands); commands: ServiceCommands
//           (the client, runCommand); tunnels: TunnelListModel over TunnelStore (C++ only:
//           tunnelStore); logs: LogStore; view: ViewState; tunnelActions: ServiceTunnelActions
//           (typed TunnelActions); localTargets: LocalTargetProbe (C++ only)
//   behind: DaemonHost ── sendShutdown ──> ServiceCommands; reads ServiceMirror.connected
//           ComponentVersionCheck ── DaemonHost::shutdown (the one "stop and wait")
//           ConnectLoop ─> ServiceConnection ─> StreamHandlers ─> mirror, commands, TunnelStore, LogStore
//
// The constructor creates, in this order, the service host (DaemonHost, with
// the DaemonTiming given), the 5-second grace timer (see
// ServiceMirror::connectionError) and the ConnectLoop. With
// ServiceWork::StartLater the host's first look and the loop wait for
// startServiceWork(), which the application calls after the first frame;
// tests build the model with the work starting at once. Alerts the model
// raises at start (a refused notification permission) open from a queued
// step, once the windows exist.
class LauncherModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The launcher creates its one model.")
    Q_PROPERTY(Preferences *preferences READ preferencesForViews CONSTANT)
    Q_PROPERTY(ServiceMirror *service READ serviceForViews CONSTANT)
    Q_PROPERTY(ServiceSettings *settings READ settingsForViews CONSTANT)
    Q_PROPERTY(ServiceCommands *commands READ commandsForViews CONSTANT)
    Q_PROPERTY(TunnelListModel *tunnels READ tunnelsForViews CONSTANT)
    Q_PROPERTY(TunnelActions *tunnelActions READ tunnelActionsForViews CONSTANT)
    Q_PROPERTY(LogStore *logs READ logsForViews CONSTANT)
    Q_PROPERTY(LogActions *logActions READ logActionsForViews CONSTANT)
    Q_PROPERTY(ViewState *view READ viewForViews CONSTANT)
    Q_PROPERTY(QString launcherVersion READ launcherVersion CONSTANT)
    Q_PROPERTY(QString providerHost READ providerHost CONSTANT)
    Q_PROPERTY(QString providerDocsHost READ providerDocsHost CONSTANT)

public:
    // When the service work begins (the service host's first look, which may
    // start a process, and the connection with its threads): Now, or only
    // when startServiceWork() is called. The launcher calls it once its
    // window has drawn its first frame, so none of it delays that frame.
    enum class ServiceWork { StartNow, StartLater };

    explicit LauncherModel(const Platform &platform, const DaemonTiming &daemonTiming = {},
        ServiceWork serviceWork = ServiceWork::StartNow, QObject *parent = nullptr);
    ~LauncherModel() override;

    Preferences &preferences() { return m_preferences; }
    const Preferences &preferences() const { return m_preferences; }
    ServiceMirror &service() { return m_service; }
    const ServiceMirror &service() const { return m_service; }
    ServiceSettings &settings() { return m_settings; }
    ServiceCommands &commands() { return m_commands; }
    TunnelStore &tunnelStore() { return m_tunnelStore; }
    const TunnelStore &tunnelStore() const { return m_tunnelStore; }
    TunnelListModel &tunnels() { return m_tunnels; }
    const TunnelListModel &tunnels() const { return m_tunnels; }
    TunnelActions &tunnelActions() { return m_tunnelActions; }
    // Tries the tunnels' local services while the application lets it
    // (setActive: the main window shows).
    LocalTargetProbe &localTargets() { return m_localTargets; }
    LogStore &logs() { return m_logs; }
    const LogStore &logs() const { return m_logs; }
    LogActions &logActions() { return m_logActions; }
    ViewState &view() { return m_view; }
    // Starts, watches and stops the service process.
    DaemonHost &daemon() { return *m_daemon; }

    // What the build wrote about this installation; null when unreadable.
    const BundleInfo *bundleInfo() const { return m_platform.bundleInfo; }
    QString launcherVersion() const;
    QString providerHost() const;
    QString providerDocsHost() const;
    // The provider's registered domain; empty when the bundle names none.
    QString providerDomain() const;
    // Begins the service work; only the first call counts.
    void startServiceWork();
    // Opens an http or https address in the browser; anything else is ignored.
    Q_INVOKABLE void openUrl(const QString &url);

private:
    void createServiceWork(const DaemonTiming &daemonTiming);
    void postStatusNotification(const Log &message);
    Preferences *preferencesForViews() { return &m_preferences; }
    ServiceMirror *serviceForViews() { return &m_service; }
    ServiceSettings *settingsForViews() { return &m_settings; }
    ServiceCommands *commandsForViews() { return &m_commands; }
    TunnelListModel *tunnelsForViews() { return &m_tunnels; }
    TunnelActions *tunnelActionsForViews() { return &m_tunnelActions; }
    LogStore *logsForViews() { return &m_logs; }
    LogActions *logActionsForViews() { return &m_logActions; }
    ViewState *viewForViews() { return &m_view; }

    Platform m_platform;
    Preferences m_preferences;
    ServiceMirror m_service;
    ServiceCommands m_commands;
    ServiceSettings m_settings;
    TunnelStore m_tunnelStore;
    TunnelListModel m_tunnels;
    LocalTargetProbe m_localTargets { m_tunnelStore };
    LogStore m_logs;
    PasteboardLogActions m_logActions { m_platform.pasteboard };
    ViewState m_view;
    ServiceTunnelActions m_tunnelActions;
    std::unique_ptr<DaemonHost> m_daemon;
    std::unique_ptr<ComponentVersionCheck> m_versionCheck;
    std::unique_ptr<StreamHandlers> m_streamHandlers;
    std::unique_ptr<ConnectLoop> m_connectLoop;
    bool m_serviceWorkStarted = false;
};
