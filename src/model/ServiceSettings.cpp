/*
 * Presents single fields of the mirrored configuration as settings. Getters read the mirror on
 * each call and nothing is cached here; setters pass a small edit to editConfig, which writes the
 * mirror and then has the commands send the result. The mirror's configChanged is forwarded as
 * changed, so an edit made here and a configuration from the service reach the views the same way.
 */
#include "ServiceSettings.h"

#include "ServiceCommands.h"
#include "ServiceMirror.h"

#include <QTimer>

ServiceSettings::ServiceSettings(ServiceMirror &mirror, ServiceCommands &commands, QObject *parent)
    : QObject(parent)
    , m_mirror(mirror)
    , m_commands(commands)
{
    connect(&m_mirror, &ServiceMirror::configChanged, this, &ServiceSettings::changed);
}

void ServiceSettings::editConfig(const std::function<void(ServiceConfig &)> &edit)
{
    ServiceConfig config = m_mirror.config();
    edit(config);
    m_mirror.setConfig(config);
    // Sent from the event loop, after the calling setter has returned. applyConfig takes the
    // configuration current at that time, so of two edits made in one go, the first send already
    // carries both.
    QTimer::singleShot(
        0, this, [this] { m_commands.runCommand([this] { return m_commands.applyConfig(); }); });
}

bool ServiceSettings::bypassProxy() const
{
    return m_mirror.config().bypass_proxy();
}

void ServiceSettings::setBypassProxy(bool enabled)
{
    editConfig([enabled](ServiceConfig &config) { config.set_bypass_proxy(enabled); });
}

bool ServiceSettings::autoUpdateCheck() const
{
    // Any positive interval reads as on, while 0 and -1 read as off. Switching on writes 86400
    // over whatever interval was there, so 3600 would be lost.
    return m_mirror.config().update_interval() > 0;
}

void ServiceSettings::setAutoUpdateCheck(bool enabled)
{
    editConfig([enabled](ServiceConfig &config) { config.set_update_interval(enabled ? 86400 : -1); });
}

QString ServiceSettings::frpcLogLevel() const
{
    return QString::fromStdString(m_mirror.config().frpc_log_level());
}

void ServiceSettings::setFrpcLogLevel(const QString &level)
{
    editConfig([level](ServiceConfig &config) { config.set_frpc_log_level(level.toStdString()); });
}

int ServiceSettings::frpcTrafficOpt() const
{
    return m_mirror.config().frpc_traffic_opt();
}

void ServiceSettings::setFrpcTrafficOpt(int value)
{
    editConfig([value](ServiceConfig &config) { config.set_frpc_traffic_opt(value); });
}

bool ServiceSettings::frpcForceTls() const
{
    return m_mirror.config().frpc_force_tls();
}

void ServiceSettings::setFrpcForceTls(bool enabled)
{
    editConfig([enabled](ServiceConfig &config) { config.set_frpc_force_tls(enabled); });
}

bool ServiceSettings::remoteManagement() const
{
    return m_mirror.config().remote_management() && remoteManagementPasswordSet();
}

void ServiceSettings::setRemoteManagement(bool enabled)
{
    editConfig([enabled](ServiceConfig &config) { config.set_remote_management(enabled); });
}

namespace {

constexpr auto passwordMarker = "SET";

} // namespace

bool ServiceSettings::remoteManagementPasswordSet() const
{
    // A password just typed is not the marker, so this, and remoteManagement() with it, reads
    // false until a configuration holding the marker arrives.
    return m_mirror.config().remote_management_key() == passwordMarker;
}

bool ServiceSettings::setRemoteManagementPassword(const QString &password)
{
    if (password == QLatin1String(passwordMarker))
        return false;
    editConfig(
        [password](ServiceConfig &config) { config.set_remote_management_key(password.toStdString()); });
    // True means the password was accepted for sending, not that the service has taken it.
    return true;
}
