#include "TunnelStore.h"

#include "NaturalOrder.h"
#include "TunnelModel.h"

#include <QPointer>

#include <algorithm>

TunnelStore::TunnelStore(const NodeDirectory &nodes, TunnelCommands &commands, QObject *parent)
    : QObject(parent)
    , m_nodes(nodes)
    , m_commands(commands)
    , m_collator(naturalOrderCollator())
{
}

TunnelModel *TunnelStore::appendTunnel(const Tunnel &tunnel)
{
    auto *model = new TunnelModel(tunnel, *this, this);
    model->setStats(m_tunnelStats.value(tunnel.id()));
    connect(model, &TunnelModel::protoChanged, this, [this, model] { Q_EMIT tunnelProtoChanged(model); });
    connect(model, &TunnelModel::statsChanged, this, [this, model] { Q_EMIT tunnelStatsChanged(model); });
    m_tunnels.append(model);
    Q_EMIT tunnelAppended(model);
    return model;
}

void TunnelStore::updateTunnel(const Tunnel &tunnel)
{
    // The tunnel is chosen now, when the message is handled, and the step
    // only applies if that tunnel is still listed: messages come in batches,
    // and a delete or clear followed by a new add of the same id in the same
    // batch must not receive the older record.
    const auto found = std::find_if(
        m_tunnels.cbegin(), m_tunnels.cend(), [&](const TunnelModel *t) { return t->id() == tunnel.id(); });
    if (found == m_tunnels.cend())
        return;
    QMetaObject::invokeMethod(
        this,
        [this, tunnel, target = QPointer<TunnelModel>(*found)] {
            if (target && m_tunnels.contains(target.get()))
                target->setProto(tunnel);
        },
        Qt::QueuedConnection);
}

void TunnelStore::deleteTunnel(qint32 id)
{
    QList<TunnelModel *> removed;
    m_tunnels.removeIf([&](TunnelModel *t) {
        if (t->id() != id)
            return false;
        removed.append(t);
        return true;
    });
    if (!removed.isEmpty())
        Q_EMIT tunnelsChanged();
    releaseTunnels(removed);
    m_tunnelStats.remove(id);
    Q_EMIT tunnelDeleted(id);
}

void TunnelStore::clearTunnels()
{
    const QList<TunnelModel *> removed = std::exchange(m_tunnels, {});
    Q_EMIT tunnelsChanged();
    releaseTunnels(removed);
}

void TunnelStore::reset()
{
    clearTunnels();
    m_tunnelStats.clear();
}

void TunnelStore::releaseTunnels(const QList<TunnelModel *> &tunnels)
{
    // Views may still hold them until they have seen the change.
    for (TunnelModel *tunnel : tunnels) {
        tunnel->disconnect(this);
        tunnel->deleteLater();
    }
}

void TunnelStore::applyTunnelStats(qint32 id, const StatsEntry &entry)
{
    m_tunnelStats.insert(id, entry);
    const auto found = std::find_if(
        m_tunnels.cbegin(), m_tunnels.cend(), [id](const TunnelModel *t) { return t->id() == id; });
    if (found != m_tunnels.cend())
        (*found)->setStats(entry);
}
