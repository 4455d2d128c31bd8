/*
 * Decides which tunnels pass a set of list options and in what order they come. The text is
 * normalized once on construction, and matches runs the option tests before the text search.
 * Ordering is built in layers: compare ranks by the chosen field with the id as last resort,
 * ordersBefore applies the direction, and sortsBefore puts starred tunnels ahead. The sorted
 * method reaches the same order by partitioning, so a change to one path must be made in the
 * other.
 */
#include "TunnelListQuery.h"

#include "TunnelModel.h"

#include <algorithm>

namespace {

int sign(qint64 difference)
{
    return difference < 0 ? -1 : difference > 0 ? 1 : 0;
}

bool passesType(TunnelTypeFilter filter, const QString &type)
{
    const bool tcpUdp = type == u"tcp" || type == u"udp";
    const bool http = type == u"http" || type == u"https";
    switch (filter) {
    case TunnelTypeFilter::All:
        return true;
    case TunnelTypeFilter::TcpUdp:
        return tcpUdp;
    case TunnelTypeFilter::Http:
        return http;
    case TunnelTypeFilter::Other:
        // A type that is none of the four names, an empty one included, counts as Other.
        return !tcpUdp && !http;
    }
    return true;
}

} // namespace

TunnelListQuery::TunnelListQuery(Options options)
    : m_options(std::move(options))
    , m_query(m_options.text.trimmed().toLower())
{
}

QList<TunnelModel *> TunnelListQuery::apply(const QList<TunnelModel *> &tunnels) const
{
    QList<TunnelModel *> shown;
    for (TunnelModel *tunnel : tunnels) {
        if (matches(*tunnel, m_query))
            shown.append(tunnel);
    }
    // Sorting comes after filtering, so hidden tunnels cost no comparisons.
    return sorted(std::move(shown));
}

QList<TunnelModel *> TunnelListQuery::sorted(QList<TunnelModel *> tunnels) const
{
    // Starred first: one look in the starred set per tunnel rather than two
    // in every comparison. Each part is then in sortsBefore's order.
    auto unstarred = tunnels.begin();
    if (m_options.starredFirst) {
        unstarred = std::stable_partition(
            tunnels.begin(), tunnels.end(), [this](const TunnelModel *tunnel) { return isStarred(*tunnel); });
    }
    const auto inOrder = [this](const TunnelModel *a, const TunnelModel *b) { return ordersBefore(*a, *b); };
    // Without starred-first the partition point is the beginning, so this sort gets an empty range
    // and the next one takes the whole list. Stable sorting keeps equal tunnels in the order they
    // came in.
    std::stable_sort(tunnels.begin(), unstarred, inOrder);
    std::stable_sort(unstarred, tunnels.end(), inOrder);
    return tunnels;
}

// The query must already be trimmed and lower-cased; the text in the options is not looked at
// here.
bool TunnelListQuery::matches(const TunnelModel &tunnel, const QString &query) const
{
    const Tunnel &proto = tunnel.proto();
    if (m_options.stateFilter == TunnelStateFilter::Enabled && !proto.enabled())
        return false;
    if (m_options.stateFilter == TunnelStateFilter::Disabled && proto.enabled())
        return false;
    if (m_options.starredOnly && !isStarred(tunnel))
        return false;
    if (!passesType(m_options.typeFilter, tunnel.searchKeys().type))
        return false;
    return matchesText(tunnel, query);
}

bool TunnelListQuery::matchesText(const TunnelModel &tunnel, const QString &query) const
{
    if (query.isEmpty())
        return true;
    const Tunnel &proto = tunnel.proto();
    if (query.startsWith(u'#')) {
        const QStringView number = QStringView(query).mid(1);
        // "#12" finds ids 12 and 123 but only node 12. A lone "#" leaves an empty number, which
        // each id starts with, so the text hides nothing.
        return QString::number(proto.id()).startsWith(number) || QString::number(proto.node()) == number;
    }
    const TunnelModel::SearchKeys &keys = tunnel.searchKeys();
    // Port and type match from their start, the other keys anywhere: by port, "80" finds 8080 but
    // not 1080.
    return keys.name.contains(query) || keys.note.contains(query) || keys.remote.contains(query)
        || keys.localIp.contains(query) || (!keys.localPort.isEmpty() && keys.localPort.startsWith(query))
        || keys.type.startsWith(query) || tunnel.nodeName().toLower().contains(query);
}

int TunnelListQuery::compare(const TunnelModel &a, const TunnelModel &b) const
{
    const TunnelModel::SearchKeys &keysA = a.searchKeys();
    const TunnelModel::SearchKeys &keysB = b.searchKeys();
    int result = 0;
    switch (m_options.sortField) {
    case TunnelSortField::Name:
        result = keysA.nameKey.compare(keysB.nameKey);
        break;
    // Left at zero on purpose, so the id comparison below decides.
    case TunnelSortField::Id:
        break;
    case TunnelSortField::Node:
        result = sign(qint64(a.proto().node()) - b.proto().node());
        if (result == 0)
            result = keysA.nameKey.compare(keysB.nameKey);
        break;
    case TunnelSortField::Type:
        result = keysA.displayTypeKey.compare(keysB.displayTypeKey);
        if (result == 0)
            result = keysA.nameKey.compare(keysB.nameKey);
        break;
    }
    if (result == 0)
        result = sign(qint64(a.id()) - b.id());
    return sign(result);
}

bool TunnelListQuery::sortsBefore(const TunnelModel &a, const TunnelModel &b) const
{
    // Stars are weighed before the direction is applied, so starred tunnels stay on top in a
    // descending sort too.
    if (m_options.starredFirst) {
        const bool starredA = isStarred(a);
        if (starredA != isStarred(b))
            return starredA;
    }
    return ordersBefore(a, b);
}

bool TunnelListQuery::ordersBefore(const TunnelModel &a, const TunnelModel &b) const
{
    const int order = compare(a, b);
    // Descending reverses the id tie-break as well: with equal names, ids 4 and 9 come as 9, 4.
    // Equal tunnels give false both ways, as the standard sorts require.
    return m_options.sortDescending ? order > 0 : order < 0;
}

bool TunnelListQuery::isStarred(const TunnelModel &tunnel) const
{
    return m_options.starredIds.contains(tunnel.id());
}
