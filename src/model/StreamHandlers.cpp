#include "StreamHandlers.h"

#include "ComponentVersionCheck.h"
#include "LauncherModel.h"

StreamHandlers::StreamHandlers(LauncherModel &model, ComponentVersionCheck &versionCheck)
    : m_model(model)
    , m_versionCheck(versionCheck)
{
}

void StreamHandlers::setRpc(std::optional<VelmuxServiceAsyncClient> client)
{
    m_model.setRpc(std::move(client));
}

void StreamHandlers::applyStateUpdate(const StateUpdate &update)
{
    // Only what is present is news.
    if (update.has_user())
        m_model.setUser(update.user());
    if (update.has_nodes())
        m_model.mergeNodes(update.nodes());
    if (update.has_config())
        m_model.setConfig(update.config());
    if (update.has_update())
        m_model.setUpdate(update.update());
    if (update.has_notifications())
        m_model.setNotifications(update.notifications());
}

void StreamHandlers::applyLog(const Log &log)
{
    m_model.appendLog(log);
}

void StreamHandlers::applyTunnelUpdate(const TunnelUpdate &update)
{
    const Tunnel &tunnel = update.tunnel(); // a default tunnel when absent
    switch (update.action()) {
    case TunnelUpdate::Add:
        m_model.appendTunnel(tunnel);
        break;
    case TunnelUpdate::Update:
        m_model.updateTunnel(tunnel);
        break;
    case TunnelUpdate::Delete:
        m_model.deleteTunnel(tunnel.id());
        break;
    case TunnelUpdate::Clear_:
        m_model.clearTunnels();
        break;
    default: // Unknown, Edit and numbers without a name change nothing
        break;
    }
}

void StreamHandlers::applyStatsUpdate(const StatsUpdate &update)
{
    for (const auto &[id, entry] : update.tunnels())
        m_model.applyTunnelStats(id, entry);
}

QFuture<bool> StreamHandlers::checkComponentVersions()
{
    return m_versionCheck.run();
}

void StreamHandlers::setConnected(bool connected)
{
    m_model.setConnected(connected);
}

void StreamHandlers::setConnectionError(bool error)
{
    m_model.setConnectionError(error);
}

void StreamHandlers::resetServiceMirrors()
{
    m_model.resetServiceState();
}
