/*
 * Owns one NodeModel per node id and announces changes to the views. merge() does its work in a
 * later event loop step while clear() acts at once, so a generation number links the two.
 */
#include "NodeDirectory.h"

#include "NodeModel.h"

void NodeDirectory::merge(const NodeList &list)
{
    QMetaObject::invokeMethod(
        this,
        [this, list, generation = m_generation] {
            // clear() has run since this merge was queued.
            if (generation != m_generation)
                return;
            for (const auto &[id, proto] : list.nodes()) {
                // Deleted later because views may hold the old node until nodesChanged() reaches
                // them.
                if (NodeModel *old = m_nodes.value(id))
                    old->deleteLater();
                m_nodes.insert(id, new NodeModel(proto, this));
            }
            Q_EMIT nodesChanged();
        },
        Qt::QueuedConnection);
}

void NodeDirectory::clear()
{
    ++m_generation;
    const QList<NodeModel *> nodes = m_nodes.values();
    m_nodes.clear();
    Q_EMIT nodesChanged();
    // Views may still hold them until they have seen the change.
    for (NodeModel *node : nodes)
        node->deleteLater();
}

QVariantMap NodeDirectory::nodesForViews() const
{
    QVariantMap map;
    // QVariantMap takes only string keys: node 7 is found under "7".
    for (auto it = m_nodes.cbegin(); it != m_nodes.cend(); ++it)
        map.insert(QString::number(it.key()), QVariant::fromValue(it.value()));
    return map;
}
