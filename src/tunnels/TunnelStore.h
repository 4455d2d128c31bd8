#pragma once

#include "velmux.pb.h"

#include <QCollator>
#include <QHash>
#include <QList>
#include <QObject>

class NodeDirectory;
class TunnelCommands;
class TunnelModel;

// The service's tunnels in the service's order, and the last traffic
// counters per tunnel id. Ids need not be unique. Written by the connection,
// read by the tunnel list.
class TunnelStore : public QObject {
    Q_OBJECT

public:
    TunnelStore(const NodeDirectory &nodes, TunnelCommands &commands, QObject *parent = nullptr);

    const QList<TunnelModel *> &tunnels() const { return m_tunnels; }
    const NodeDirectory &nodes() const { return m_nodes; }
    TunnelCommands &commands() const { return m_commands; }
    // Natural, case-insensitive order in the user's locale.
    const QCollator &collator() const { return m_collator; }

    // Appends a new tunnel, starting with the counters kept for its id.
    TunnelModel *appendTunnel(const Tunnel &tunnel);
    // As a separate step after the current one: replaces the record of the
    // first tunnel with this id, keeping its place and counters. Dropped when
    // that tunnel has left the list in between.
    void updateTunnel(const Tunnel &tunnel);
    // Removes every tunnel with this id and its counters.
    void deleteTunnel(qint32 id);
    // Empties the list; counters stay.
    void clearTunnels();
    // Empties the list and forgets every counter.
    void reset();

    // Last counters per tunnel id, also for tunnels not in the list yet.
    const QHash<qint32, StatsEntry> &tunnelStats() const { return m_tunnelStats; }
    void applyTunnelStats(qint32 id, const StatsEntry &entry);

Q_SIGNALS:
    // A tunnel joined the end of the list.
    void tunnelAppended(TunnelModel *tunnel);
    // The list itself otherwise: tunnels removed.
    void tunnelsChanged();
    // One tunnel's record or counters were replaced.
    void tunnelProtoChanged(TunnelModel *tunnel);
    void tunnelStatsChanged(TunnelModel *tunnel);
    // The service deleted the tunnel: what is kept for its id goes too.
    void tunnelDeleted(qint32 id);

private:
    void releaseTunnels(const QList<TunnelModel *> &tunnels);

    const NodeDirectory &m_nodes;
    TunnelCommands &m_commands;
    QCollator m_collator;
    QList<TunnelModel *> m_tunnels;
    QHash<qint32, StatsEntry> m_tunnelStats;
};
