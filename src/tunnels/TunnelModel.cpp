/*
 * Turns one service record and its traffic counters into the texts the views show and into search
 * and sort keys. setProto and setStats replace the data whole and then signal; the getters compute
 * from the current data on each read, while the search keys are cached until the next setProto.
 * Node names and hosts are looked up through the store, so a change in its node directory is
 * passed on as placeChanged. Switching a tunnel goes out through the store's commands; setEnabled
 * itself does not write the held record.
 */
#include "TunnelModel.h"

#include "FormatTraffic.h"
#include "NodeDirectory.h"
#include "NodeModel.h"
#include "TunnelCommands.h"
#include "TunnelStore.h"

namespace {

QString lowerType(const Tunnel &proto)
{
    return QString::fromStdString(proto.type()).toLower();
}

bool isOneOf(const QString &type, std::initializer_list<QStringView> types)
{
    // An exact comparison: callers pass the type through lowerType first, so "TCP" and "tcp" both
    // match the lower-case literals.
    return std::find(types.begin(), types.end(), type) != types.end();
}

} // namespace

TunnelModel::TunnelModel(Tunnel proto, const TunnelStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_proto(std::move(proto))
{
    connect(&m_store.nodes(), &NodeDirectory::nodesChanged, this, &TunnelModel::placeChanged);
}

void TunnelModel::setProto(Tunnel proto)
{
    m_proto = std::move(proto);
    // Dropped before the signals, so a listener that asks for the keys in response gets them built
    // from the new record.
    m_searchKeys.reset();
    Q_EMIT protoChanged();
    Q_EMIT placeChanged();
}

void TunnelModel::setStats(StatsEntry stats)
{
    m_stats = std::move(stats);
    Q_EMIT statsChanged();
}

void TunnelModel::setLocalTargetUnreachable(bool unreachable)
{
    if (unreachable == m_localTargetUnreachable)
        return;
    m_localTargetUnreachable = unreachable;
    Q_EMIT localTargetChanged();
}

QString TunnelModel::localTargetWarning() const
{
    if (!m_localTargetUnreachable)
        return {};
    return QStringLiteral("本地服务 %1:%2 未响应")
        .arg(QString::fromStdString(m_proto.local_ip()))
        .arg(m_proto.local_port());
}

QString TunnelModel::name() const
{
    return QString::fromStdString(m_proto.name());
}

void TunnelModel::setIsEnabled(bool enabled)
{
    // Nobody waits for the answer: the switch shows what the service reports.
    setEnabled(enabled).onFailed([] {});
}

bool TunnelModel::hasNote() const
{
    // A note of blanks alone counts as none, yet idWithNote appends a real note untrimmed.
    return !QString::fromStdString(m_proto.note()).trimmed().isEmpty();
}

QString TunnelModel::idWithNote() const
{
    QString text = u'#' + QString::number(m_proto.id());
    if (hasNote())
        text += u'\n' + QString::fromStdString(m_proto.note());
    return text;
}

QString TunnelModel::displayType() const
{
    return QString::fromStdString(m_proto.type()).toUpper();
}

QString TunnelModel::nodeName() const
{
    if (const NodeModel *node = m_store.nodes().node(m_proto.node()))
        return node->name();
    return QStringLiteral("未知节点");
}

QString TunnelModel::connectionSummary() const
{
    const QString type = lowerType(m_proto);
    const QString local
        = QString::fromStdString(m_proto.local_ip()) + u':' + QString::number(m_proto.local_port());
    // Remote 7000 with local port 80 gives "TCP 7000 → ip:80"; the other listed types leave the
    // remote out, and an unlisted type shows its name alone.
    if (isOneOf(type, { u"tcp", u"udp" }))
        return displayType() + u' ' + QString::fromStdString(m_proto.remote()) + QStringLiteral(" → ")
            + local;
    if (isOneOf(type, { u"http", u"https" }))
        return displayType() + QStringLiteral(" → ") + local;
    if (isOneOf(type, { u"etcp", u"eudp" }))
        return displayType() + u' ' + local;
    return displayType();
}

QString TunnelModel::connectionAddress() const
{
    const QString remote = QString::fromStdString(m_proto.remote());
    if (remote.trimmed().isEmpty())
        return {};
    const QString type = lowerType(m_proto);
    if (isOneOf(type, { u"http", u"https" }))
        return type + QStringLiteral("://") + remote;
    // These need the node's host in front: remote 7000 on host h gives "h:7000". An unknown node
    // or an empty host yields an empty text rather than half an address.
    if (isOneOf(type, { u"tcp", u"udp", u"etcp", u"eudp" })) {
        const NodeModel *node = m_store.nodes().node(m_proto.node());
        if (node && !node->host().isEmpty())
            return node->host() + u':' + remote;
    }
    return {};
}

QString TunnelModel::totalUpload() const
{
    return formatTraffic(m_stats.total_ul());
}

QString TunnelModel::totalDownload() const
{
    return formatTraffic(m_stats.total_dl());
}

QFuture<void> TunnelModel::setEnabled(bool enabled)
{
    return m_store.commands().switchTunnel(m_proto.id(), enabled);
}

const TunnelModel::SearchKeys &TunnelModel::searchKeys() const
{
    if (!m_searchKeys) {
        const QCollator &collator = m_store.collator();
        const QString name = this->name();
        const QString displayType = this->displayType();
        // Port 0 is stored as empty text, not "0". The collation keys are made from the texts
        // before lower-casing, which leaves case to the store's collator.
        m_searchKeys.emplace(SearchKeys {
            name.toLower(),
            QString::fromStdString(m_proto.note()).toLower(),
            QString::fromStdString(m_proto.remote()).toLower(),
            QString::fromStdString(m_proto.local_ip()).toLower(),
            displayType.toLower(),
            m_proto.local_port() != 0 ? QString::number(m_proto.local_port()) : QString(),
            collator.sortKey(name),
            collator.sortKey(displayType),
        });
    }
    return *m_searchKeys;
}
