#include "OrvaneLauncherApp.h"

#include "AppDelegate.h"
#include "AppGroupContainer.h"
#include "CreateTunnelWindows.h"
#include "Diagnostic.h"
#include "ImageLoader.h"
#include "LauncherModel.h"
#include "ProviderSiteEndpoint.h"
#include "QmlImports.h"
#include "ServiceSocket.h"
#include "Theme.h"
#include "WindowPlacement.h"

#include <QDBusConnection>
#include <QFont>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QTimer>

namespace {

// The interface is Chinese, and the CJK face carries Latin letters too: put
// first, every size and weight of text needs one font engine instead of a
// Latin one plus the CJK fallback, and shaping finds each glyph at once.
void preferChineseFace()
{
    QFont font = QGuiApplication::font();
    font.setFamilies(QStringList { QStringLiteral("Noto Sans CJK SC") } + font.families());
    QGuiApplication::setFont(font);
}

std::optional<BundleInfo> readBundleInfo()
{
    QString error;
    auto info = BundleInfo::load(BundleInfo::standardPath(), &error);
    if (!error.isEmpty())
        diagnostic(error);
    return info;
}

} // namespace

OrvaneLauncherApp::OrvaneLauncherApp(QObject *parent)
    : QObject(parent)
    , m_defaults(UserDefaults::standardPath())
    , m_loginItem(XdgAutostartLoginItem::standardEntryPath(), DesktopWorkspace::bundledServicePath())
    , m_notifications(QDBusConnection::sessionBus())
    , m_alerts(WindowPlacement::positionsKnown(QGuiApplication::platformName())
              ? static_cast<Alerts &>(m_separateAlerts)
              : m_windowAlerts)
    , m_bundleInfo(readBundleInfo())
    , m_trayHosts(QDBusConnection::sessionBus())
{
    preferChineseFace();
    Platform platform;
    platform.defaults = &m_defaults;
    platform.loginItem = &m_loginItem;
    platform.notifications = &m_notifications;
    platform.alerts = &m_alerts;
    platform.processes = &m_processes;
    platform.workspace = &m_workspace;
    platform.pasteboard = &m_pasteboard;
    platform.bundleInfo = m_bundleInfo ? &*m_bundleInfo : nullptr;
    platform.serviceSocket = ServiceSocket::pathIn(AppGroupContainer::path());
    m_model
        = std::make_unique<LauncherModel>(platform, DaemonTiming {}, LauncherModel::ServiceWork::StartLater);
    m_delegate = std::make_unique<AppDelegate>(*m_model, m_model->daemon(), m_processes, m_alerts);
    const QString siteEndpoint = ProviderSiteEndpoint::pathIn(AppGroupContainer::path());
    m_createTunnelWindows = std::make_unique<CreateTunnelWindows>(*m_model, m_alerts, m_engine, siteEndpoint);
    if (m_bundleInfo)
        ImageLoader::in(m_engine)->setProviderSite(m_bundleInfo->providerDomain, siteEndpoint);

    // Unconditional: the delegate has decided, and no window may veto it.
    connect(
        m_delegate.get(), &AppDelegate::quit, qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    connect(&m_model->commands(), &ServiceCommands::terminationRequested, m_delegate.get(),
        &AppDelegate::requestQuit);
    // The session ending, a terminal's Ctrl+C and a newer launcher take the
    // plain way out (the service keeps running), after a full quit if one is
    // under way.
    connect(
        &m_terminationSignals, &TerminationSignals::received, m_delegate.get(), &AppDelegate::requestQuit);
    connect(&m_model->view(), &ViewState::windowRequested, this,
        [this](const QString &identifier, const QString &value) {
            if (identifier == QLatin1String("create-tunnel"))
                openCreateTunnel(value);
        });
    connect(&m_trayHosts, &TrayHostWatcher::changed, m_delegate.get(), &AppDelegate::followTrayAvailability);
    connect(&m_appearance, &DesktopAppearance::changed, this, &OrvaneLauncherApp::followAppearance);
    followAppearance();
}

void OrvaneLauncherApp::describeApplication(const QString &version)
{
    QGuiApplication::setApplicationName(QStringLiteral("orvane-launcher"));
    // No display name: Qt would append it to every window's title, and the
    // create-tunnel window is titled by its task alone.
    QGuiApplication::setOrganizationName(QStringLiteral("orvane"));
    QGuiApplication::setDesktopFileName(QStringLiteral("orvane-launcher"));
    QGuiApplication::setApplicationVersion(version);
}

OrvaneLauncherApp::~OrvaneLauncherApp()
{
    // Windows go before the model they show.
    m_createTunnelWindows.reset();
    m_mainWindow.reset();
    m_engine.clearComponentCache();
}

void OrvaneLauncherApp::followAppearance()
{
    Theme *theme = Theme::in(m_engine);
    theme->setDark(m_appearance.dark());
    theme->setReduceMotion(m_appearance.reduceMotion());
}

bool OrvaneLauncherApp::start(AppDelegate::WindowAtStart window)
{
    QmlImports::setUp(m_engine);
    QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc:/qt/qml/Orvane/App/MainWindow.qml")));
    // Qt 6.4 crashes when asked to create a component that did not load.
    WindowAlerts *const windowAlerts = &m_alerts == &m_windowAlerts ? &m_windowAlerts : nullptr;
    std::unique_ptr<QObject> root(component.isReady()
            ? component.createWithInitialProperties(
                { { QStringLiteral("launcher"), QVariant::fromValue<QObject *>(m_model.get()) },
                    { QStringLiteral("trayAvailable"), m_delegate->trayAvailable() },
                    { QStringLiteral("alerts"), QVariant::fromValue<QObject *>(windowAlerts) } })
            : nullptr);
    if (!qobject_cast<QQuickWindow *>(root.get())) {
        diagnostic(QStringLiteral("The main window could not be loaded: ") + component.errorString());
        return false;
    }
    m_mainWindow.reset(static_cast<QQuickWindow *>(root.release()));
    m_mainWindow->setObjectName(QStringLiteral("main"));
    m_separateAlerts.setWindow(m_mainWindow.get());
    m_windowAlerts.setWindow(m_mainWindow.get());
    connect(m_mainWindow.get(), SIGNAL(quitRequested()), m_delegate.get(), SLOT(requestQuit()));
    connect(m_mainWindow.get(), SIGNAL(fullQuitRequested()), m_delegate.get(), SLOT(quitFully()));
    connect(
        m_mainWindow.get(), SIGNAL(systemResizeStarted()), &m_delegate->widthSnapper(), SLOT(dragStarted()));
    // The window offers the quits itself while there is no tray menu.
    connect(m_delegate.get(), &AppDelegate::trayAvailabilityChecked, m_mainWindow.get(),
        [window = m_mainWindow.get()](bool available) { window->setProperty("trayAvailable", available); });
    // The local services are tried only while someone can see the cards.
    connect(
        m_mainWindow.get(), &QWindow::visibilityChanged, m_model.get(), [this](QWindow::Visibility shown) {
            m_model->localTargets().setActive(shown != QWindow::Hidden && shown != QWindow::Minimized);
        });
    m_delegate->attachMainWindow(m_mainWindow.get());
    m_delegate->start(window);
    // The service work follows the window's first frame, or half a second
    // when no frame comes (a desktop that does not show the window yet).
    const auto startServiceWork = [model = m_model.get()] { model->startServiceWork(); };
    connect(m_mainWindow.get(), &QQuickWindow::frameSwapped, m_model.get(), startServiceWork,
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    QTimer::singleShot(500, m_model.get(), startServiceWork);
    return true;
}

void OrvaneLauncherApp::openCreateTunnel(const QString &text)
{
    m_createTunnelWindows->open(text);
}
