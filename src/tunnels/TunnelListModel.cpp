/*
 * Turns signals from the store, the node directory and the option setters into row changes of a Qt
 * list model. Store, node and option changes reach refresh, which drops the cached sort and
 * rebuilds the rows. A text change goes through onTextChanged, which keeps that cache and narrows
 * the shown rows when it can. Both end in showRows, where RowDiff edits m_rows and reports through
 * Announcer. A single appended or changed tunnel skips the diff and is placed by binary search,
 * which relies on m_rows being in the query's order.
 */
#include "TunnelListModel.h"

#include "Assignment.h"
#include "NodeDirectory.h"
#include "RowDiff.h"
#include "TunnelListStorage.h"
#include "TunnelModel.h"
#include "TunnelStore.h"

#include <QSet>

#include <algorithm>

namespace {

// More changed rows than this are replaced in place rather than announced
// one run at a time: the grid cannot show thousands of cards leaving or
// moving, and announcing each costs the view more than rebinding its cards.
constexpr qsizetype largeChange = 200;

} // namespace

// The list's changes as its views hear them.
class TunnelListModel::Announcer final : public RowChanges {
public:
    explicit Announcer(TunnelListModel &list)
        : m_list(list)
    {
    }

    void beginRemove(qsizetype first, qsizetype last) override
    {
        m_list.beginRemoveRows({}, int(first), int(last));
    }
    void endRemove() override { m_list.endRemoveRows(); }
    void beginMove(qsizetype from, qsizetype to) override
    {
        // Qt wants the destination as the row to insert before, counted while the moved row is
        // still in place; RowChanges gives the final row. Moving 2 to 5 announces 6, while moving
        // 5 to 2 announces 2.
        m_list.beginMoveRows({}, int(from), int(from), {}, int(to > from ? to + 1 : to));
    }
    void endMove() override { m_list.endMoveRows(); }
    void beginInsert(qsizetype first, qsizetype last) override
    {
        m_list.beginInsertRows({}, int(first), int(last));
    }
    void endInsert() override { m_list.endInsertRows(); }
    void beginRearrange(const std::function<qsizetype(qsizetype)> &newRow) override
    {
        // The signal goes out before the persistent indexes are read, since a view may create some
        // in response to it, and those must be remapped too.
        Q_EMIT m_list.layoutAboutToBeChanged({}, VerticalSortHint);
        const QModelIndexList before = m_list.persistentIndexList();
        QModelIndexList after;
        for (const QModelIndex &index : before) {
            // A negative new row means the tunnel is leaving, so its persistent index becomes
            // invalid rather than pointing at another tunnel.
            const qsizetype row = newRow(index.row());
            after.append(row < 0 ? QModelIndex() : m_list.index(int(row)));
        }
        m_list.changePersistentIndexList(before, after);
    }
    void endRearrange() override { Q_EMIT m_list.layoutChanged({}, VerticalSortHint); }

private:
    TunnelListModel &m_list;
};

TunnelListModel::TunnelListModel(const TunnelStore &store, TunnelListStorage &storage, QObject *parent)
    : QAbstractListModel(parent)
    , m_store(store)
    , m_storage(storage)
{
    // The options are read before anything is connected and written straight to the fields, so
    // loading them neither stores them again nor triggers a refresh; the call at the end of the
    // constructor fills the rows once.
    readStoredOptions();
    connect(this, &QAbstractItemModel::rowsInserted, this, &TunnelListModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &TunnelListModel::countChanged);
    connect(&m_store, &TunnelStore::tunnelsChanged, this, &TunnelListModel::refresh);
    connect(&m_store, &TunnelStore::tunnelAppended, this, &TunnelListModel::onTunnelAppended);
    connect(&m_store.nodes(), &NodeDirectory::nodesChanged, this, &TunnelListModel::refresh);
    // The text filter has its own slot and is left out of the option signals below, because
    // refresh would throw away the sorted list on each keystroke.
    connect(this, &TunnelListModel::tunnelFilterChanged, this, &TunnelListModel::onTextChanged);
    const auto optionSignals = {
        &TunnelListModel::tunnelStateFilterChanged,
        &TunnelListModel::tunnelTypeFilterChanged,
        &TunnelListModel::tunnelStarFilterChanged,
        &TunnelListModel::tunnelSortFieldChanged,
        &TunnelListModel::tunnelSortDescendingChanged,
        &TunnelListModel::tunnelSortStarredFirstChanged,
    };
    for (const auto signal : optionSignals)
        connect(this, signal, this, &TunnelListModel::refresh);
    connect(this, &TunnelListModel::starredTunnelIDsChanged, this, &TunnelListModel::onStarsChanged);
    connect(&m_store, &TunnelStore::tunnelProtoChanged, this, &TunnelListModel::onTunnelChanged);
    connect(&m_store, &TunnelStore::tunnelStatsChanged, this, &TunnelListModel::onStatsChanged);
    // A deleted tunnel's star goes with it; a cleared list keeps the stars.
    connect(&m_store, &TunnelStore::tunnelDeleted, this, [this](qint32 id) {
        if (m_options.starredIds.contains(id)) {
            // The set is copied, changed and handed to the setter, so the removal is also stored
            // and announced. The contains check avoids a write for a tunnel without a star.
            QSet<qint32> stars = m_options.starredIds;
            stars.remove(id);
            setStarredTunnelIDs(stars);
        }
    });
    refresh();
}

void TunnelListModel::readStoredOptions()
{
    const TunnelListStorage::Stored stored = m_storage.storedTunnelListOptions();
    m_options.sortField = stored.sortField;
    m_options.sortDescending = stored.sortDescending;
    m_options.starredFirst = stored.starredFirst;
    m_options.starredIds = stored.starredIds;
}

void TunnelListModel::setTunnelFilter(const QString &filter)
{
    assignChanged(this, m_options.text, filter, &TunnelListModel::tunnelFilterChanged);
}

void TunnelListModel::setTunnelStateFilter(TunnelStateFilter filter)
{
    assignFilter(m_options.stateFilter, filter, &TunnelListModel::tunnelStateFilterChanged);
}

void TunnelListModel::setTunnelTypeFilter(TunnelTypeFilter filter)
{
    assignFilter(m_options.typeFilter, filter, &TunnelListModel::tunnelTypeFilterChanged);
}

void TunnelListModel::setTunnelStarFilter(bool starredOnly)
{
    assignFilter(m_options.starredOnly, starredOnly, &TunnelListModel::tunnelStarFilterChanged);
}

template<class T>
void TunnelListModel::assignFilter(T &field, const T &value, void (TunnelListModel::*changed)())
{
    // Read before the assignment so the two states can be compared. Going from All to Enabled
    // announces the active flag; going from Enabled to Disabled does not, since a filter was
    // active both times.
    const bool wasActive = isTunnelFilterActive();
    assignChanged(this, field, value, changed);
    if (wasActive != isTunnelFilterActive())
        Q_EMIT tunnelFilterActiveChanged();
}

void TunnelListModel::setTunnelSortField(TunnelSortField field)
{
    // An unchanged value returns before storage is written. The field must be set before the
    // signal is emitted, because refresh runs from that signal and reads m_options.
    if (m_options.sortField == field)
        return;
    m_storage.storeTunnelSortField(field);
    m_options.sortField = field;
    Q_EMIT tunnelSortFieldChanged();
}

void TunnelListModel::setTunnelSortDescending(bool descending)
{
    if (m_options.sortDescending == descending)
        return;
    m_storage.storeTunnelSortDescending(descending);
    m_options.sortDescending = descending;
    Q_EMIT tunnelSortDescendingChanged();
}

void TunnelListModel::setTunnelSortStarredFirst(bool starredFirst)
{
    if (m_options.starredFirst == starredFirst)
        return;
    m_storage.storeTunnelSortStarredFirst(starredFirst);
    m_options.starredFirst = starredFirst;
    Q_EMIT tunnelSortStarredFirstChanged();
}

void TunnelListModel::setStarredTunnelIDs(const QSet<qint32> &ids)
{
    // There is no equality check here: passing the current set stores and announces it again, so
    // callers decide whether anything changed.
    m_storage.storeStarredTunnelIDs(ids);
    m_options.starredIds = ids;
    Q_EMIT starredTunnelIDsChanged();
}

bool TunnelListModel::isTunnelFilterActive() const
{
    return m_options.stateFilter != TunnelStateFilter::All || m_options.typeFilter != TunnelTypeFilter::All
        || m_options.starredOnly;
}

void TunnelListModel::toggleTunnelStar(int id)
{
    QSet<qint32> stars = m_options.starredIds;
    // QSet::remove returns false when the id was absent, which is the case where the star has to
    // be added.
    if (!stars.remove(id))
        stars.insert(id);
    setStarredTunnelIDs(stars);
}

void TunnelListModel::clearTunnelFilters()
{
    // The text query, the sort and the stars stay. Each setter that changes something refreshes
    // the rows by itself, and the active flag is announced once, by the setter that clears the
    // last filter still set.
    setTunnelStateFilter(TunnelStateFilter::All);
    setTunnelTypeFilter(TunnelTypeFilter::All);
    setTunnelStarFilter(false);
}

QList<int> TunnelListModel::starredTunnelIDList() const
{
    QList<int> ids(m_options.starredIds.cbegin(), m_options.starredIds.cend());
    // QSet has no defined order, so sorting gives QML the same list for the same stars.
    std::sort(ids.begin(), ids.end());
    return ids;
}

QList<TunnelModel *> TunnelListModel::displayedTunnels() const
{
    // Computed afresh from the store without touching m_rows or the cached sort.
    return tunnelListQuery().apply(m_store.tunnels());
}

int TunnelListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list has no children, so a valid parent, meaning one of the rows, must report zero.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TunnelListModel::data(const QModelIndex &index, int role) const
{
    Q_ASSERT(checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid));
    const TunnelModel *tunnel = m_rows.at(index.row());
    switch (role) {
    case TunnelRole:
        // The variant has to hold a plain TunnelModel pointer, the type QML knows; a pointer to
        // const would be a different type.
        return QVariant::fromValue(const_cast<TunnelModel *>(tunnel));
    case TunnelIdRole:
        return tunnel->id();
    case StarredRole:
        return isTunnelStarred(tunnel->id());
    default:
        return {};
    }
}

QHash<int, QByteArray> TunnelListModel::roleNames() const
{
    return { { TunnelRole, "tunnel" }, { TunnelIdRole, "tunnelId" }, { StarredRole, "starred" } };
}

void TunnelListModel::refresh()
{
    // Needed whenever the order may have changed. Without the reset, showFiltered would reuse the
    // old order and miss tunnels added to the store since.
    m_sortedTunnels.reset();
    showFiltered();
}

void TunnelListModel::showFiltered()
{
    assignChanged(this, m_hasTunnels, !m_store.tunnels().isEmpty(), &TunnelListModel::hasTunnelsChanged);
    const TunnelListQuery query = tunnelListQuery();
    // Remembered so that the next text change can tell whether it merely extends the query these
    // rows passed.
    m_rowsQuery = query.normalizedText();
    if (!m_sortedTunnels)
        m_sortedTunnels = query.sorted(m_store.tunnels());
    // Filtering a list that is already sorted keeps its order, so no sort is needed after the text
    // changes.
    QList<TunnelModel *> target;
    std::copy_if(m_sortedTunnels->cbegin(), m_sortedTunnels->cend(), std::back_inserter(target),
        [&](const TunnelModel *tunnel) { return query.matches(*tunnel, m_rowsQuery); });
    showRows(target);
}

void TunnelListModel::onTextChanged()
{
    // A query that only grows at its end keeps out every tunnel the shorter
    // one kept out (each test is a substring or prefix test of the whole
    // query), so only the shown rows need testing, and they keep their
    // order. Not so for "#" queries: the node number must equal the query.
    const TunnelListQuery query = tunnelListQuery();
    const QString &text = query.normalizedText();
    // Going from "we" to "web" narrows the shown rows, while going back to "we" needs the full
    // list. From "#1" to "#12" also needs it: a tunnel with id 5 on node 12 fails the first query
    // and passes the second.
    if (!text.startsWith(m_rowsQuery) || m_rowsQuery.startsWith(u'#')) {
        showFiltered();
        return;
    }
    m_rowsQuery = text;
    QList<TunnelModel *> target;
    std::copy_if(m_rows.cbegin(), m_rows.cend(), std::back_inserter(target),
        [&](const TunnelModel *tunnel) { return query.matches(*tunnel, text); });
    showRows(target);
}

void TunnelListModel::showRows(const QList<TunnelModel *> &target)
{
    Announcer announcer(*this);
    // RowDiff edits m_rows itself, between the begin and end calls of the announcer, so m_rows
    // must not be assigned the target here as well.
    RowDiff<TunnelModel *>(m_rows, announcer).apply(target, largeChange);
}

void TunnelListModel::onTunnelAppended(TunnelModel *tunnel)
{
    // The new tunnel is the last of the list, so among equals it goes last.
    m_sortedTunnels.reset();
    assignChanged(this, m_hasTunnels, true, &TunnelListModel::hasTunnelsChanged);
    const TunnelListQuery query = tunnelListQuery();
    if (!query.matches(*tunnel, query.normalizedText()))
        return;
    // Finds the first row the new tunnel sorts before, which puts it after its equals. Sorted by
    // id, a new 3 among 1, 3, 3, 7 goes to row 3.
    const qsizetype to = std::partition_point(m_rows.cbegin(), m_rows.cend(), [&](const TunnelModel *other) {
        return !query.sortsBefore(*tunnel, *other);
    }) - m_rows.cbegin();
    beginInsertRows({}, int(to), int(to));
    m_rows.insert(to, tunnel);
    endInsertRows();
}

void TunnelListModel::onTunnelChanged(TunnelModel *tunnel)
{
    // Only this tunnel changed, and the order of the others among themselves
    // does not depend on it: its row alone appears, goes, moves or changes.
    m_sortedTunnels.reset();
    const TunnelListQuery query = tunnelListQuery();
    // A row of -1 means the tunnel was not shown before the change; together with shown it selects
    // between insert, remove, move and update.
    const qsizetype row = m_rows.indexOf(tunnel);
    const bool shown = query.matches(*tunnel, query.normalizedText());
    if (row < 0 && !shown)
        return;
    if (!shown) {
        beginRemoveRows({}, int(row), int(row));
        m_rows.removeAt(row);
        endRemoveRows();
        return;
    }
    if (row >= 0 && keepsPlace(query, row)) {
        const QModelIndex index = this->index(int(row));
        Q_EMIT dataChanged(index, index);
        return;
    }
    // The changed tunnel may now be out of order, and the binary search needs an ordered list, so
    // it is taken out first. The result then counts rows without it, which is the final row that
    // QList::move expects.
    if (row >= 0)
        m_rows.removeAt(row);
    const qsizetype to = std::partition_point(m_rows.cbegin(), m_rows.cend(), [&](const TunnelModel *other) {
        return showsBefore(query, *other, *tunnel);
    }) - m_rows.cbegin();
    if (row < 0) {
        beginInsertRows({}, int(to), int(to));
        m_rows.insert(to, tunnel);
        endInsertRows();
        return;
    }
    m_rows.insert(row, tunnel); // back in place until the move is announced
    // With rows A, B, C, D and B now sorting last, the search gives 3, the announced destination
    // is 4, and the list moves row 1 to row 3.
    beginMoveRows({}, int(row), int(row), {}, int(to > row ? to + 1 : to));
    m_rows.move(row, to);
    endMoveRows();
    // A move tells views only about position, so the changed contents are announced separately, at
    // the new row.
    const QModelIndex index = this->index(int(to));
    Q_EMIT dataChanged(index, index);
}

void TunnelListModel::onStatsChanged(TunnelModel *tunnel)
{
    // Counters take no part in filtering or sorting.
    const qsizetype row = m_rows.indexOf(tunnel);
    if (row < 0)
        return;
    const QModelIndex index = this->index(int(row));
    Q_EMIT dataChanged(index, index);
}

void TunnelListModel::onStarsChanged()
{
    // Stars can affect both filter and order, so the rows are settled first. The star role is then
    // announced for the whole list, since a toggled tunnel may well stay where it was.
    refresh();
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), { StarredRole });
}

bool TunnelListModel::showsBefore(
    const TunnelListQuery &query, const TunnelModel &a, const TunnelModel &b) const
{
    if (query.sortsBefore(a, b))
        return true;
    if (query.sortsBefore(b, a))
        return false;
    // Reached only for tunnels the query ranks equal, so the linear searches through the store are
    // rare.
    const QList<TunnelModel *> &stored = m_store.tunnels();
    return std::find(stored.cbegin(), stored.cend(), &a) < std::find(stored.cbegin(), stored.cend(), &b);
}

// With ties broken, a tunnel out of place always has another place to go:
// a move to where it is would be no move, which item models must not announce.
bool TunnelListModel::keepsPlace(const TunnelListQuery &query, qsizetype row) const
{
    // Comparing with the two neighbours is enough because the other rows are still in order; the
    // first and last rows lack one neighbour and skip that test.
    const TunnelModel &tunnel = *m_rows[row];
    if (row > 0 && !showsBefore(query, *m_rows[row - 1], tunnel))
        return false;
    return row + 1 >= m_rows.size() || showsBefore(query, tunnel, *m_rows[row + 1]);
}
