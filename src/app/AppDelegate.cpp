#include "AppDelegate.h"

#include "Alerts.h"
#include "DaemonHost.h"
#include "LauncherModel.h"
#include "Processes.h"
#include "TrayIconStatus.h"
#include "TrayTunnelSection.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QQuickWindow>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {
// How long an older launcher that is still starting gets to install its
// SIGTERM handler before it is ended anyway.
constexpr auto handlerPoll = std::chrono::milliseconds(20);
constexpr int handlerWaits = 100;
} // namespace

AppDelegate::AppDelegate(LauncherModel &model, DaemonHost &daemon, Processes &processes, Alerts &alerts,
    std::function<bool()> trayAvailable, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_daemon(daemon)
    , m_processes(processes)
    , m_alerts(alerts)
    , m_trayAvailable(trayAvailable ? std::move(trayAvailable) : &QSystemTrayIcon::isSystemTrayAvailable)
    , m_widthSnapper(model.preferences())
{
    connect(&m_daemon, &DaemonHost::terminateRequested, this, &AppDelegate::requestQuit);
}

AppDelegate::~AppDelegate()
{
    delete m_statusMenu;
}

void AppDelegate::start(WindowAtStart window)
{
    m_windowAtStart = window;
    endOlderLaunchers(0);
}

void AppDelegate::endOlderLaunchers(int waits)
{
    // Only older ones: of two launchers started together the newer one stays.
    const QList<qint64> older = m_processes.findOlder(launcherExecutable);
    if (older.isEmpty()) {
        finishStart();
        return;
    }
    // One that has only just started would die by the signal's default
    // action rather than quit its own way; give it a moment to get there.
    const bool ready = std::all_of(
        older.begin(), older.end(), [this](qint64 pid) { return m_processes.handlesTermination(pid); });
    if (!ready && waits < handlerWaits) {
        QTimer::singleShot(handlerPoll, this, [this, waits] { endOlderLaunchers(waits + 1); });
        return;
    }
    const bool allEnded = std::all_of(older.begin(), older.end(), [this](qint64 pid) {
        return m_processes.terminate(pid) || m_processes.forceTerminate(pid) || !m_processes.isRunning(pid);
    });
    if (!allEnded) {
        m_alerts
            .information(QStringLiteral("启动器已在运行"),
                QStringLiteral("请在菜单栏寻找启动器图标, 不要重复开启启动器"), QStringLiteral("好的"))
            .then(this, [this] { quitNow(); });
        return;
    }
    finishStart();
    m_alerts.information(QStringLiteral("请不要重复开启启动器"), QStringLiteral("重复的实例已被强制结束"),
        QStringLiteral("好的"));
}

void AppDelegate::finishStart()
{
    const auto buildTray = [this] {
        buildStatusMenu();
        updateTrayIcon(trayAvailable());
        updateShowHideItem();
    };
    if (m_windowAtStart == WindowAtStart::Hidden) {
        // Out of sight without a tray is out of reach: the same plain quit
        // as closing the window.
        if (!trayAvailable()) {
            requestQuit();
            return;
        }
        // No frame to wait for: the tray is how the window comes back.
        buildTray();
        return;
    }
    showMainWindow();
    // The tray icon registers with the panel over D-Bus and brings a widget
    // menu; the window needs neither to draw, so they come in a step of their
    // own once its first frame is out.
    if (auto *quickWindow = qobject_cast<QQuickWindow *>(m_mainWindow.data()))
        connect(quickWindow, &QQuickWindow::frameSwapped, this, buildTray,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    else
        buildTray();
}

void AppDelegate::buildStatusMenu()
{
    m_statusMenu = new QMenu;
    m_showHideAction = m_statusMenu->addAction(QStringLiteral("显示"));
    QAction *quitSeparator = m_statusMenu->addSeparator();
    m_quitAction = m_statusMenu->addAction(QStringLiteral("退出"));
    m_quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_quitFullyAction = m_statusMenu->addAction(QStringLiteral("彻底退出"));
    m_quitFullyAction->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Q));
    connect(m_showHideAction, &QAction::triggered, this, [this] {
        if (m_mainWindowInFront)
            hideMainWindow();
        else
            showMainWindow();
    });
    connect(m_quitAction, &QAction::triggered, this, &AppDelegate::requestQuit);
    connect(m_quitFullyAction, &QAction::triggered, this, &AppDelegate::quitFully);
    connect(m_statusMenu, &QMenu::aboutToShow, this, &AppDelegate::updateShowHideItem);
    m_tunnelSection = new TrayTunnelSection(*m_statusMenu, quitSeparator, m_model.tunnels(),
        m_model.tunnelStore(), m_model.service(), m_statusMenu);
    connect(m_tunnelSection, &TrayTunnelSection::moreRequested, this, &AppDelegate::showStarredTunnels);
}

void AppDelegate::updateTrayIcon(bool available)
{
    // An icon without a tray host would fall back to X11-only code that
    // shows nothing and complains on Wayland.
    if (!available) {
        delete m_trayIcon;
        m_trayIcon = nullptr;
        return;
    }
    if (m_trayIcon)
        return;
    m_trayIcon = new QSystemTrayIcon(this);
    auto *status = new TrayIconStatus(m_model.tunnelStore(), m_model.service(), m_trayIcon);
    const auto showStatus = [this, status] {
        m_trayIcon->setIcon(status->icon());
        m_trayIcon->setToolTip(status->toolTip());
    };
    connect(status, &TrayIconStatus::changed, m_trayIcon, showStatus);
    showStatus();
    m_trayIcon->setContextMenu(m_statusMenu);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            showMainWindow();
    });
    m_trayIcon->show();
}

void AppDelegate::followTrayAvailability()
{
    const bool available = trayAvailable();
    // Until the start has built the menu, it decides from its own answer.
    if (m_statusMenu) {
        updateTrayIcon(available);
        if (!available && m_mainWindow && !m_mainWindow->isVisible())
            showMainWindow();
    }
    Q_EMIT trayAvailabilityChecked(available);
}

void AppDelegate::showStarredTunnels()
{
    m_model.tunnels().setTunnelStarFilter(true);
    m_model.view().requestTab(ViewState::Tunnel);
    showMainWindow();
}

void AppDelegate::attachMainWindow(QWindow *window)
{
    if (window == m_mainWindow)
        return;
    if (m_mainWindow)
        m_mainWindow->removeEventFilter(this);
    m_mainWindow = window;
    window->installEventFilter(this);
    connect(window, &QWindow::activeChanged, this, &AppDelegate::updateShowHideItem);
    connect(window, &QWindow::visibilityChanged, this, &AppDelegate::updateShowHideItem);
    m_widthSnapper.attach(window);
}

void AppDelegate::showMainWindow()
{
    if (m_mainWindow) {
        if (m_mainWindow->visibility() == QWindow::Minimized)
            m_mainWindow->showNormal();
        else
            m_mainWindow->show();
        m_mainWindow->raise();
        m_mainWindow->requestActivate();
    }
    updateShowHideItem();
}

bool AppDelegate::trayAvailable() const
{
    return m_trayAvailable();
}

void AppDelegate::hideMainWindow()
{
    if (m_mainWindow)
        m_mainWindow->hide();
    updateShowHideItem();
}

void AppDelegate::updateShowHideItem()
{
    if (!m_showHideAction)
        return;
    m_mainWindowInFront = QGuiApplication::applicationState() == Qt::ApplicationActive && m_mainWindow
        && m_mainWindow->isVisible() && m_mainWindow->visibility() != QWindow::Minimized
        && m_mainWindow->isActive();
    m_showHideAction->setText(m_mainWindowInFront ? QStringLiteral("隐藏") : QStringLiteral("显示"));
}

bool AppDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_mainWindow && event->type() == QEvent::Close) {
        event->ignore();
        // Only a tray brings a hidden window back, and a minimised one is
        // lost on compositors without a task bar (Qt still reports it
        // visible): without a tray, closing is the plain quit.
        if (trayAvailable())
            hideMainWindow();
        else
            requestQuit();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void AppDelegate::requestQuit()
{
    // A full quit in progress quits once the service is down.
    if (m_daemon.shuttingDown() && !m_daemon.shutdownComplete())
        return;
    quitNow();
}

void AppDelegate::quitNow()
{
    // An alert waiting for an answer must not hold the launcher, and nobody
    // may act on its answer any more.
    m_alerts.closeAll();
    Q_EMIT quit();
}

void AppDelegate::quitFully()
{
    // The window's quits stay usable during a full quit: a second one waits
    // for the first rather than shutting the service down twice.
    if (m_daemon.shuttingDown())
        return;
    if (m_quitAction)
        m_quitAction->setEnabled(false);
    if (m_quitFullyAction)
        m_quitFullyAction->setEnabled(false);
    m_daemon.setShuttingDown();
    m_daemon.shutdown([this] { quitNow(); });
}
