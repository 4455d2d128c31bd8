#pragma once

#include "AppDelegate.h"
#include "BundleInfo.h"
#include "DesktopAppearance.h"
#include "DesktopWorkspace.h"
#include "FreedesktopNotifications.h"
#include "LinuxProcesses.h"
#include "MessageBoxAlerts.h"
#include "SystemPasteboard.h"
#include "TerminationSignals.h"
#include "TrayHostWatcher.h"
#include "UserDefaults.h"
#include "WindowAlerts.h"
#include "XdgAutostartLoginItem.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <memory>
#include <optional>

class CreateTunnelWindows;
class LauncherModel;
class QQuickWindow;

// The application: the desktop's facilities, the one launcher model, the
// main window and the create-tunnel windows, and the delegate that gives
// them their desktop behaviour.
//
// Start-up order. Before the first frame: the older launchers are ended, the
// window is loaded and shown. The tray icon and its menu (D-Bus
// registration with the panel, a widget menu) follow once the main window
// has drawn its first frame. The appearance portal is read asynchronously
// from the start, so its answer usually arrives before that frame; until it
// does, dark follows the palette. The model's service work (the service
// host's first look, which may start a process, and the connect loop with
// gRPC's threads) is built with the model but held back
// (LauncherModel::ServiceWork::StartLater) until the first frame, or half a
// second when no frame comes. The start-up views place their items with
// anchors, Row and Column: QtQuick.Layouts is a plugin of its own, and
// loading it was a measurable part of the way to the first frame (the pages
// use it freely). The application font puts "Noto Sans CJK SC" first; each
// further size or weight on the first frame still costs an engine of its
// own. bench_startup shows what the window costs over a plain Qt Quick
// Controls window.
class OrvaneLauncherApp : public QObject {
    Q_OBJECT

public:
    explicit OrvaneLauncherApp(QObject *parent = nullptr);
    ~OrvaneLauncherApp() override;

    // The names the desktop knows the launcher by, set on the application
    // object before anything reads them.
    static void describeApplication(const QString &version);

    // Shows the launcher; false when it could not load its window.
    bool start(AppDelegate::WindowAtStart window = AppDelegate::WindowAtStart::Shown);

    LauncherModel &model() { return *m_model; }
    AppDelegate &delegate() { return *m_delegate; }
    Alerts &alerts() { return m_alerts; }

    // Opens a window of the "create-tunnel" group for the given text, or
    // raises the one open for it.
    void openCreateTunnel(const QString &text = QString());

private:
    void followAppearance();

    // The desktop's facilities, before the model that uses them.
    UserDefaults m_defaults;
    XdgAutostartLoginItem m_loginItem;
    FreedesktopNotifications m_notifications;
    MessageBoxAlerts m_separateAlerts;
    // Over the main window while it is shown where the desktop would not
    // place a dialog there (Wayland), else the separate ones.
    WindowAlerts m_windowAlerts { m_separateAlerts };
    Alerts &m_alerts;
    LinuxProcesses m_processes;
    DesktopWorkspace m_workspace;
    SystemPasteboard m_pasteboard;
    DesktopAppearance m_appearance;
    std::optional<BundleInfo> m_bundleInfo;
    TerminationSignals m_terminationSignals;
    TrayHostWatcher m_trayHosts;

    std::unique_ptr<LauncherModel> m_model;
    std::unique_ptr<AppDelegate> m_delegate;
    // A plain engine: the application engine's file selectors and
    // translation lookups cost start-up time for nothing we use.
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_mainWindow;
    std::unique_ptr<CreateTunnelWindows> m_createTunnelWindows;
};
