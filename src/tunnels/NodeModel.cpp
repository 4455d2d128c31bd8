/*
 * Converts a node's name and host to QString once, at construction.
 */
#include "NodeModel.h"

// The strings read m_proto, which is declared first, because the parameter has been moved from by
// then.
NodeModel::NodeModel(Node proto, QObject *parent)
    : QObject(parent)
    , m_proto(std::move(proto))
    , m_name(QString::fromStdString(m_proto.name()))
    , m_host(QString::fromStdString(m_proto.host()))
{
}
