#pragma once

#include "velmux.pb.h"

#include <QMap>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class NodeModel;

// The service's nodes by id, as the last lists brought them.
class NodeDirectory : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of the launcher model.")
    Q_PROPERTY(QVariantMap nodes READ nodesForViews NOTIFY nodesChanged)

public:
    using QObject::QObject;

    const QMap<qint32, NodeModel *> &nodes() const { return m_nodes; }
    NodeModel *node(qint32 id) const { return m_nodes.value(id); }

    // As a separate step after the current one: adds or replaces the nodes of
    // the list and keeps the others.
    void merge(const NodeList &list);
    // Empties the directory; merges still queued from before are dropped, so
    // the nodes of an ended connection do not come back.
    void clear();

Q_SIGNALS:
    void nodesChanged();

private:
    QVariantMap nodesForViews() const;

    QMap<qint32, NodeModel *> m_nodes;
    quint64 m_generation = 0;
};
