#pragma once

#include "velmux.pb.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// One node of the service, as the tunnel views and the web page read it.
// Replaced whole when the service sends the node again.
class NodeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Nodes come from the service.")
    Q_PROPERTY(int id READ id CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString host READ host CONSTANT)

public:
    explicit NodeModel(Node proto, QObject *parent = nullptr);

    const Node &proto() const { return m_proto; }
    int id() const { return m_proto.id(); }
    QString name() const { return m_name; }
    QString host() const { return m_host; }

private:
    Node m_proto;
    // Kept as QStrings: the tunnel filter reads the name of every tunnel's
    // node on each pass.
    QString m_name;
    QString m_host;
};
