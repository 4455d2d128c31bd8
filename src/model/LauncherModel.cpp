#include "LauncherModel.h"

#include "BundleInfo.h"
#include "ComponentVersionCheck.h"
#include "ConnectLoop.h"
#include "DaemonHost.h"
#include "Diagnostic.h"
#include "Notifications.h"
#include "StreamHandlers.h"
#include "Workspace.h"

#include <QTimer>

namespace {

constexpr int connectionGraceMs = 5000;

} // namespace

LauncherModel::LauncherModel(
    const Platform &platform, const DaemonTiming &daemonTiming, ServiceWork serviceWork, QObject *parent)
    : QObject(parent)
    , m_platform(platform)
    , m_preferences(
          *m_platform.defaults, *m_platform.loginItem, *m_platform.notifications, *m_platform.alerts)
    , m_commands(m_service, *m_platform.alerts)
    , m_settings(m_service, m_commands)
    , m_tunnelStore(m_service.nodes(), m_commands)
    , m_tunnels(m_tunnelStore, m_preferences)
    , m_view(*m_platform.alerts)
    , m_tunnelActions(m_commands, m_view, *m_platform.alerts, m_platform.pasteboard)
{
    connect(&m_logs, &LogStore::statusAlert, this, &LauncherModel::postStatusNotification);
    createServiceWork(daemonTiming);
    if (serviceWork == ServiceWork::StartNow)
        startServiceWork();
}

LauncherModel::~LauncherModel()
{
    // The connection goes first: it still refers to the stream handlers.
    m_connectLoop.reset();
}

void LauncherModel::createServiceWork(const DaemonTiming &daemonTiming)
{
    m_daemon = std::make_unique<DaemonHost>(m_service, m_commands, *m_platform.processes,
        *m_platform.workspace, *m_platform.alerts, daemonTiming);
    m_versionCheck = std::make_unique<ComponentVersionCheck>(
        m_service, *m_daemon, *m_platform.alerts, m_platform.bundleInfo);
    m_streamHandlers = std::make_unique<StreamHandlers>(
        StreamHandlers::Parts { m_service, m_commands, m_tunnelStore, m_logs, *m_versionCheck });
    if (!m_platform.serviceSocket.isEmpty())
        m_connectLoop = std::make_unique<ConnectLoop>(*m_streamHandlers, m_platform.serviceSocket);
}

void LauncherModel::startServiceWork()
{
    if (std::exchange(m_serviceWorkStarted, true))
        return;
    m_daemon->start();
    // Until a connection comes up, the window shows the service-starting
    // banner for a grace period.
    QTimer::singleShot(connectionGraceMs, this, [this] { m_service.setConnectionError(true); });
    if (!m_connectLoop) {
        // Without a shared container there is nothing to connect to; the
        // window keeps showing that the service is not reachable.
        diagnostic(QStringLiteral("No service socket path; not connecting to the service"));
        return;
    }
    // Starts once the current event is over, like the service host's first look.
    QTimer::singleShot(0, m_connectLoop.get(), &ConnectLoop::start);
}

void LauncherModel::postStatusNotification(const Log &message)
{
    // 0 shows every alert, 2 only problems; 1 and unknown modes show none.
    // Levels are an open set on the wire: a number without a name is no
    // problem we know of.
    const Log::Level level = message.level();
    const bool problem = level == Log::Warn || level == Log::Error || level == Log::Fatal;
    if (const int mode = m_preferences.notificationMode(); mode != 0 && !(mode == 2 && problem))
        return;
    m_platform.notifications->post(QStringLiteral("StatusNotification"),
        QString::fromStdString(message.source()), QString::fromStdString(message.data()));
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

QString LauncherModel::providerDomain() const
{
    return m_platform.bundleInfo ? m_platform.bundleInfo->providerDomain : QString();
}

void LauncherModel::openUrl(const QString &url)
{
    m_platform.workspace->openUrl(QUrl(url));
}
