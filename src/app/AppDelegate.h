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
//
// One launcher at a time: a newer launcher ends every older one, and only
// older ones (Processes::findOlder: start time, then process id), before it
// shows its window or tray icon. The older one must quit its own way, not
// die by SIGTERM's default action: main installs the handler first thing
// (TerminationSignals::install), and the newer launcher sends SIGTERM only
// once the older one's SigCgt shows the handler, polling every 20 ms for up
// to 2 s. If an older launcher cannot be ended, the newer one shows
// "启动器已在运行" and quits without ever showing its window or tray icon.
//
// Tray host: the tray icon exists only while the platform says a tray is
// available (trayAvailable, QSystemTrayIcon::isSystemTrayAvailable() by
// default): an icon made without one falls back to Qt's X11-only code, which
// shows nothing and complains on Wayland. TrayHostWatcher reports each owner
// change of the watcher service, and followTrayAvailability() asks again.
// Qt 6.4 chooses the D-Bus tray only when a watcher exists at start-up, so
// for a host that first appears later the answer is Qt's then: yes with an
// X11 tray, no on Wayland, where the launcher keeps the no-tray behaviour
// rather than show an icon nobody sees.
//
// Without a tray a launcher whose window the user cannot reach must not
// keep running: a hidden window comes back only through the tray, and a
// minimised one only through a task bar, which many compositors lack (and
// Wayland does not even tell the client its window was minimised). So
// closing the window is the plain quit ("退出"; the service keeps running and
// starts with the session through its own login item when the user asks for
// that), and --hidden quits the same way right after the older launchers
// are ended.
//
// Quitting: every request (tray and window items, SIGTERM/SIGINT through
// TerminationSignals, a newer launcher, the "终止" answer, an update being
// applied) goes through requestQuit(). When the launcher really quits, open
// alerts close first (their answers are dropped) and the application leaves
// its event loop with QCoreApplication::exit(0), which no window can veto,
// unlike quit(). A full quit asked for while one runs waits for it.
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
