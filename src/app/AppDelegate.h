#pragma once

#include "WindowWidthSnapper.h"

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <functional>

class Alerts;
class DaemonHost;
class LauncherModel;
class Processes;
class QAction;
class QMenu;
class QSystemTrayIcon;
class TrayTunnelSection;

// The launcher's behaviour as a desktop application: one running launcher per
// user, the tray icon and its menu, showing and hiding the main window
// (closing it hides it in the tray, or quits without one), the window's width
// alignment, and quitting either alone or together with the service.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    static inline const QString launcherExecutable = QStringLiteral("orvane-launcher");

    // Hidden: in the tray; without one the launcher quits as closing the
    // window does.
    enum class WindowAtStart { Shown, Hidden };

    // trayAvailable says whether the desktop shows tray icons; without it the
    // system is asked each time, at start and in followTrayAvailability().
    AppDelegate(LauncherModel &model, DaemonHost &daemon, Processes &processes, Alerts &alerts,
        std::function<bool()> trayAvailable = {}, QObject *parent = nullptr);
    ~AppDelegate() override;

    // Ends every older launcher, then shows the main window and builds the
    // tray icon (after the window's first frame when it is a Qt Quick
    // window); when one cannot be ended, tells the user and quits without
    // showing either.
    void start(WindowAtStart window = WindowAtStart::Shown);

    void attachMainWindow(QWindow *window);
    QWindow *mainWindow() const { return m_mainWindow; }
    QMenu *statusMenu() const { return m_statusMenu; }
    QSystemTrayIcon *trayIcon() const { return m_trayIcon; }
    TrayTunnelSection *tunnelSection() const { return m_tunnelSection; }
    WindowWidthSnapper &widthSnapper() { return m_widthSnapper; }

    // Without a tray icon a hidden window could never be brought back, so
    // closing quits and the window offers the quits itself.
    bool trayAvailable() const;

    void showMainWindow();
    void hideMainWindow();
    void updateShowHideItem();
    // The tray's "更多...": the tunnel tab with only the starred tunnels.
    void showStarredTunnels();

public Q_SLOTS:
    // Every quit goes through here: at once, unless a full quit is still
    // shutting the service down, in which case the quit follows it. Open
    // alerts close unanswered when the launcher quits.
    void requestQuit();
    // "彻底退出": shut the service down first, then quit.
    void quitFully();
    // A tray host came or went: the tray icon is made or removed, and a
    // window hidden in a tray that went comes back, as it could not any more.
    void followTrayAvailability();

Q_SIGNALS:
    // The application should end now.
    void quit();
    // Sent by followTrayAvailability(), for the window's own quits.
    void trayAvailabilityChecked(bool available);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void endOlderLaunchers(int waits);
    void finishStart();
    void quitNow();
    void buildStatusMenu();
    void updateTrayIcon(bool available);

    LauncherModel &m_model;
    DaemonHost &m_daemon;
    Processes &m_processes;
    Alerts &m_alerts;
    std::function<bool()> m_trayAvailable;
    WindowAtStart m_windowAtStart = WindowAtStart::Shown;

    QPointer<QWindow> m_mainWindow;
    QMenu *m_statusMenu = nullptr;
    QAction *m_showHideAction = nullptr;
    QAction *m_quitAction = nullptr;
    QAction *m_quitFullyAction = nullptr;
    QSystemTrayIcon *m_trayIcon = nullptr;
    TrayTunnelSection *m_tunnelSection = nullptr;
    WindowWidthSnapper m_widthSnapper;
    // What item 0 of the menu does: hide (true) or show the window.
    bool m_mainWindowInFront = false;
};
