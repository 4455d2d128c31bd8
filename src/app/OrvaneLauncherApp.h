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
