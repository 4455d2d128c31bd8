#include "TunnelListModel.h"

#include "Assignment.h"
#include "NodeDirectory.h"
#include "StoredAssignment.h"
#include "TunnelModel.h"
#include "TunnelStore.h"
#include "UserDefaults.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace {

namespace Key {
const QString tunnelSortField = QStringLiteral("tunnelSortField");
const QString tunnelSortDescending = QStringLiteral("tunnelSortDescending");
const QString tunnelSortStarredFirst = QStringLiteral("tunnelSortStarredFirst");
const QString starredTunnelIDs = QStringLiteral("starredTunnelIDs");
} // namespace Key

// Reads a stored star: whole numbers that fit a tunnel id; anything else in
// the list is skipped.
std::optional<qint32> starredId(const QVariant &element)
{
    bool ok = false;
    const qint64 number = element.toString().trimmed().toLongLong(&ok);
    if (!ok || number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(number);
}

// Indices (into positions) of a longest strictly increasing subsequence.
QList<qsizetype> longestIncreasingRun(const QList<qsizetype> &positions)
{
    QList<qsizetype> tails; // index of the last element of the best run of each length
    QList<qsizetype> previous(positions.size(), -1);
    for (qsizetype i = 0; i < positions.size(); ++i) {
        const auto slot = std::lower_bound(tails.begin(), tails.end(), positions[i],
            [&](qsizetype index, qsizetype value) { return positions[index] < value; });
        if (slot != tails.begin())
            previous[i] = *(slot - 1);
        if (slot == tails.end())
            tails.append(i);
        else
            *slot = i;
    }
    QList<qsizetype> run;
    for (qsizetype i = tails.isEmpty() ? -1 : tails.last(); i >= 0; i = previous[i])
        run.prepend(i);
    return run;
}

// More changed rows than this are replaced in place rather than announced
// one run at a time: the grid cannot show thousands of cards leaving or
// moving, and announcing each costs the view more than rebinding its cards.
constexpr qsizetype largeChange = 200;

} // namespace

TunnelListModel::TunnelListModel(const TunnelStore &store, UserDefaults &defaults, QObject *parent)
    : QAbstractListModel(parent)
    , m_store(store)
    , m_defaults(defaults)
{
    readStoredOptions();
    connect(this, &QAbstractItemModel::rowsInserted, this, &TunnelListModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &TunnelListModel::countChanged);
    connect(&m_store, &TunnelStore::tunnelsChanged, this, &TunnelListModel::refresh);
    connect(&m_store, &TunnelStore::tunnelAppended, this, &TunnelListModel::onTunnelAppended);
    connect(&m_store.nodes(), &NodeDirectory::nodesChanged, this, &TunnelListModel::refresh);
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
            QSet<qint32> stars = m_options.starredIds;
            stars.remove(id);
            setStarredTunnelIDs(stars);
        }
    });
    refresh();
}

void TunnelListModel::readStoredOptions()
{
    m_defaults.registerDefaults({
        { Key::tunnelSortField, QStringLiteral("name") },
        { Key::tunnelSortDescending, false },
        { Key::tunnelSortStarredFirst, true },
        { Key::starredTunnelIDs, QVariantList() },
    });
    m_options.sortField
        = TunnelListOptions::fromRawValue<TunnelSortField>(m_defaults.stringValue(Key::tunnelSortField))
              .value_or(TunnelSortField::Name);
    m_options.sortDescending = m_defaults.boolValue(Key::tunnelSortDescending);
    m_options.starredFirst = m_defaults.boolValue(Key::tunnelSortStarredFirst);
    for (const QVariant &element : m_defaults.arrayValue(Key::starredTunnelIDs)) {
        if (const auto id = starredId(element))
            m_options.starredIds.insert(*id);
    }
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
    const bool wasActive = isTunnelFilterActive();
    assignChanged(this, field, value, changed);
    if (wasActive != isTunnelFilterActive())
        Q_EMIT tunnelFilterActiveChanged();
}

void TunnelListModel::setTunnelSortField(TunnelSortField field)
{
    assignStored(this, m_defaults, Key::tunnelSortField, m_options.sortField, field,
        TunnelListOptions::rawValue(field), &TunnelListModel::tunnelSortFieldChanged);
}

void TunnelListModel::setTunnelSortDescending(bool descending)
{
    assignStored(this, m_defaults, Key::tunnelSortDescending, m_options.sortDescending, descending,
        descending, &TunnelListModel::tunnelSortDescendingChanged);
}

void TunnelListModel::setTunnelSortStarredFirst(bool starredFirst)
{
    assignStored(this, m_defaults, Key::tunnelSortStarredFirst, m_options.starredFirst, starredFirst,
        starredFirst, &TunnelListModel::tunnelSortStarredFirstChanged);
}

void TunnelListModel::setStarredTunnelIDs(const QSet<qint32> &ids)
{
    QList<qint64> sorted(ids.cbegin(), ids.cend());
    std::sort(sorted.begin(), sorted.end());
    QVariantList stored;
    for (const qint64 id : sorted)
        stored.append(id);
    m_defaults.setValue(Key::starredTunnelIDs, stored);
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
    if (!stars.remove(id))
        stars.insert(id);
    setStarredTunnelIDs(stars);
}

void TunnelListModel::clearTunnelFilters()
{
    setTunnelStateFilter(TunnelStateFilter::All);
    setTunnelTypeFilter(TunnelTypeFilter::All);
    setTunnelStarFilter(false);
}

QList<int> TunnelListModel::starredTunnelIDList() const
{
    QList<int> ids(m_options.starredIds.cbegin(), m_options.starredIds.cend());
    std::sort(ids.begin(), ids.end());
    return ids;
}

QList<TunnelModel *> TunnelListModel::displayedTunnels() const
{
    return tunnelListQuery().apply(m_store.tunnels());
}

int TunnelListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TunnelListModel::data(const QModelIndex &index, int role) const
{
    Q_ASSERT(checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid));
    const TunnelModel *tunnel = m_rows.at(index.row());
    switch (role) {
    case TunnelRole:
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
    m_sortedTunnels.reset();
    showFiltered();
}

void TunnelListModel::showFiltered()
{
    assignChanged(this, m_hasTunnels, !m_store.tunnels().isEmpty(), &TunnelListModel::hasTunnelsChanged);
    const TunnelListQuery query = tunnelListQuery();
    m_rowsQuery = query.normalizedText();
    if (!m_sortedTunnels)
        m_sortedTunnels = query.sorted(m_store.tunnels());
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
    if (changedRowCount(target) > largeChange) {
        replaceRows(target);
    } else {
        removeGone(target);
        moveToOrder(target);
        insertNew(target);
    }
    Q_ASSERT(std::equal(m_rows.cbegin(), m_rows.cend(), target.cbegin(), target.cend()));
}

void TunnelListModel::onTunnelAppended(TunnelModel *tunnel)
{
    // The new tunnel is the last of the list, so among equals it goes last.
    m_sortedTunnels.reset();
    assignChanged(this, m_hasTunnels, true, &TunnelListModel::hasTunnelsChanged);
    const TunnelListQuery query = tunnelListQuery();
    if (!query.matches(*tunnel, query.normalizedText()))
        return;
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
    beginMoveRows({}, int(row), int(row), {}, int(to > row ? to + 1 : to));
    m_rows.move(row, to);
    endMoveRows();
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
    const QList<TunnelModel *> &stored = m_store.tunnels();
    return std::find(stored.cbegin(), stored.cend(), &a) < std::find(stored.cbegin(), stored.cend(), &b);
}

// With ties broken, a tunnel out of place always has another place to go:
// a move to where it is would be no move, which item models must not announce.
bool TunnelListModel::keepsPlace(const TunnelListQuery &query, qsizetype row) const
{
    const TunnelModel &tunnel = *m_rows[row];
    if (row > 0 && !showsBefore(query, *m_rows[row - 1], tunnel))
        return false;
    return row + 1 >= m_rows.size() || showsBefore(query, tunnel, *m_rows[row + 1]);
}

void TunnelListModel::removeGone(const QList<TunnelModel *> &target)
{
    const QSet<TunnelModel *> kept(target.cbegin(), target.cend());
    // From the end, one change per run of adjacent rows.
    for (qsizetype last = m_rows.size() - 1; last >= 0;) {
        if (kept.contains(m_rows[last])) {
            --last;
            continue;
        }
        qsizetype first = last;
        while (first > 0 && !kept.contains(m_rows[first - 1]))
            --first;
        beginRemoveRows({}, int(first), int(last));
        m_rows.remove(first, last - first + 1);
        endRemoveRows();
        last = first - 1;
    }
}

void TunnelListModel::moveToOrder(const QList<TunnelModel *> &target)
{
    // Rows on a longest run already in target order stay; every other row
    // moves once, to just behind the row that precedes it in the target.
    QHash<TunnelModel *, qsizetype> targetPosition;
    for (qsizetype i = 0; i < target.size(); ++i)
        targetPosition.insert(target[i], i);
    QList<qsizetype> positions;
    for (TunnelModel *row : std::as_const(m_rows))
        positions.append(targetPosition.value(row));
    QSet<TunnelModel *> staying;
    for (const qsizetype i : longestIncreasingRun(positions))
        staying.insert(m_rows[i]);
    if (staying.size() == m_rows.size())
        return;

    TunnelModel *predecessor = nullptr;
    for (TunnelModel *tunnel : target) {
        const qsizetype from = m_rows.indexOf(tunnel);
        if (from < 0)
            continue; // new: inserted later
        if (!staying.contains(tunnel)) {
            qsizetype to = predecessor ? m_rows.indexOf(predecessor) + 1 : 0;
            if (to > from)
                --to; // the predecessor's index shifts once this row leaves
            if (to != from) {
                beginMoveRows({}, int(from), int(from), {}, int(to > from ? to + 1 : to));
                m_rows.move(from, to);
                endMoveRows();
            }
        }
        predecessor = tunnel;
    }
}

void TunnelListModel::insertNew(const QList<TunnelModel *> &target)
{
    // The rows are now the target without its new tunnels, in target order.
    const QSet<TunnelModel *> present(m_rows.cbegin(), m_rows.cend());
    for (qsizetype i = 0; i < target.size();) {
        if (present.contains(target[i])) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < target.size() && !present.contains(target[end]))
            ++end;
        beginInsertRows({}, int(i), int(end - 1));
        m_rows.insert(i, end - i, nullptr);
        std::copy(target.cbegin() + i, target.cbegin() + end, m_rows.begin() + i);
        endInsertRows();
        i = end;
    }
}

qsizetype TunnelListModel::changedRowCount(const QList<TunnelModel *> &target) const
{
    // Rows that go, rows that come, and rows off a longest run already in
    // target order (each of those moves once).
    QHash<TunnelModel *, qsizetype> targetPosition;
    targetPosition.reserve(target.size());
    for (qsizetype i = 0; i < target.size(); ++i)
        targetPosition.insert(target[i], i);
    QList<qsizetype> positions;
    for (TunnelModel *row : m_rows) {
        if (const auto found = targetPosition.constFind(row); found != targetPosition.cend())
            positions.append(*found);
    }
    const qsizetype removed = m_rows.size() - positions.size();
    const qsizetype inserted = target.size() - positions.size();
    return removed + inserted + positions.size() - longestIncreasingRun(positions).size();
}

void TunnelListModel::replaceRows(const QList<TunnelModel *> &target)
{
    // The rows both lists have are rearranged in one layout change (rows
    // already shown may take new tunnels, so the grid rebinds its cards
    // rather than building new ones); the rows only one list has are removed
    // from or added at the end in one run.
    const qsizetype common = std::min(m_rows.size(), target.size());
    if (m_rows.size() > common) {
        beginRemoveRows({}, int(common), int(m_rows.size()) - 1);
        m_rows.resize(common);
        endRemoveRows();
    }
    if (common > 0) {
        Q_EMIT layoutAboutToBeChanged({}, VerticalSortHint);
        QHash<TunnelModel *, int> newRow;
        newRow.reserve(common);
        for (qsizetype i = 0; i < common; ++i)
            newRow.insert(target[i], int(i));
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        for (const QModelIndex &index : before) {
            const int row = newRow.value(m_rows[index.row()], -1);
            after.append(row < 0 ? QModelIndex() : this->index(row));
        }
        changePersistentIndexList(before, after);
        std::copy(target.cbegin(), target.cbegin() + common, m_rows.begin());
        Q_EMIT layoutChanged({}, VerticalSortHint);
    }
    if (target.size() > common) {
        beginInsertRows({}, int(common), int(target.size()) - 1);
        m_rows.append(target.mid(common));
        endInsertRows();
    }
}
