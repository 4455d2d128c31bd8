/*
 * Passes each thing the connection delivers on to the launcher part that keeps it, holding nothing
 * itself but references to those parts. The work here is choosing: which fields of a state update
 * are present, and which store call a tunnel action stands for.
 */
#include "StreamHandlers.h"

#include "ComponentVersionCheck.h"
#include "LogStore.h"
#include "ServiceCommands.h"
#include "ServiceMirror.h"
#include "TunnelStore.h"

// Copying Parts copies its references, not the parts, so all five parts must outlive this object.
StreamHandlers::StreamHandlers(Parts parts)
    : m_parts(parts)
{
}

void StreamHandlers::setRpc(std::optional<VelmuxServiceAsyncClient> client)
{
    // The optional travels on as it came, empty included.
    m_parts.commands.setRpc(std::move(client));
}

// Protobuf reads an absent message field as a default instance. Without the has_ tests, an update
// carrying only the config would also hand an empty user to setUser.
void StreamHandlers::applyStateUpdate(const StateUpdate &update)
{
    // Only what is present is news.
    if (update.has_user())
        m_parts.mirror.setUser(update.user());
    if (update.has_nodes())
        m_parts.mirror.nodes().merge(update.nodes());
    if (update.has_config())
        m_parts.mirror.setConfig(update.config());
    if (update.has_update())
        m_parts.mirror.setUpdate(update.update());
    if (update.has_notifications())
        m_parts.mirror.setNotifications(update.notifications());
}

void StreamHandlers::applyLog(const Log &log)
{
    m_parts.logs.appendLog(log);
}

void StreamHandlers::applyTunnelUpdate(const TunnelUpdate &update)
{
    const Tunnel &tunnel = update.tunnel(); // a default tunnel when absent
    switch (update.action()) {
    case TunnelUpdate::Add:
        m_parts.tunnels.appendTunnel(tunnel);
        break;
    case TunnelUpdate::Update:
        m_parts.tunnels.updateTunnel(tunnel);
        break;
    case TunnelUpdate::Delete:
        m_parts.tunnels.deleteTunnel(tunnel.id());
        break;
    case TunnelUpdate::Clear_:
        m_parts.tunnels.clearTunnels();
        break;
    default: // Unknown, Edit and numbers without a name change nothing
        break;
    }
}

void StreamHandlers::applyStatsUpdate(const StatsUpdate &update)
{
    // An update without entries changes nothing.
    for (const auto &[id, entry] : update.tunnels())
        m_parts.tunnels.applyTunnelStats(id, entry);
}

QFuture<bool> StreamHandlers::checkComponentVersions()
{
    return m_parts.versionCheck.run();
}

void StreamHandlers::setConnected(bool connected)
{
    m_parts.mirror.setConnected(connected);
}

void StreamHandlers::setConnectionError(bool error)
{
    m_parts.mirror.setConnectionError(error);
}

// The client given to setRpc is not touched here; it is replaced only through setRpc.
void StreamHandlers::resetServiceMirrors()
{
    m_parts.mirror.reset();
    m_parts.logs.clearLogs();
    m_parts.tunnels.reset();
}
