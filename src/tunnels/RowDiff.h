#pragma once

#include <QHash>
#include <QList>
#include <QSet>

#include <algorithm>
#include <functional>

// Indices (into positions) of a longest strictly increasing subsequence: the
// rows that can stay where they are while the others move around them.
QList<qsizetype> longestIncreasingRun(const QList<qsizetype> &positions);

// Hears every change RowDiff makes to its rows, before and after it, as an
// item model must announce it. A move's `to` is the row the moved row ends
// up at. A rearrangement changes the rows in place all at once; newRow maps
// each row before it to the row its element has after it, or -1 when that
// element has no row among them any more.
class RowChanges {
public:
    virtual void beginRemove(qsizetype first, qsizetype last) = 0;
    virtual void endRemove() = 0;
    virtual void beginMove(qsizetype from, qsizetype to) = 0;
    virtual void endMove() = 0;
    virtual void beginInsert(qsizetype first, qsizetype last) = 0;
    virtual void endInsert() = 0;
    virtual void beginRearrange(const std::function<qsizetype(qsizetype)> &newRow) = 0;
    virtual void endRearrange() = 0;

protected:
    ~RowChanges() = default;
};

// Turns a list of rows into a target list of the same elements (each at
// most once in either list) through the smallest set of changes a view can
// animate: the rows that go are removed, one change per run of adjacent
// rows; the rows on a longest run already in target order stay and each
// other row moves once; the new ones are inserted, one change per run.
// When more rows would change than the caller's limit, the rows are
// replaced in place instead (replaceRows): a view can rebind what it has
// built to the new elements rather than animate thousands of changes.
template<class Row> class RowDiff {
public:
    RowDiff(QList<Row> &rows, RowChanges &changes)
        : m_rows(rows)
        , m_changes(changes)
    {
    }

    void apply(const QList<Row> &target, qsizetype largeChange)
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

    // Rows that go, rows that come, and rows off a longest run already in
    // target order (each of those moves once).
    qsizetype changedRowCount(const QList<Row> &target) const
    {
        const QHash<Row, qsizetype> targetPosition = positionsIn(target);
        QList<qsizetype> positions;
        for (const Row &row : m_rows) {
            if (const auto found = targetPosition.constFind(row); found != targetPosition.cend())
                positions.append(*found);
        }
        const qsizetype removed = m_rows.size() - positions.size();
        const qsizetype inserted = target.size() - positions.size();
        return removed + inserted + positions.size() - longestIncreasingRun(positions).size();
    }

private:
    static QHash<Row, qsizetype> positionsIn(const QList<Row> &list)
    {
        QHash<Row, qsizetype> position;
        position.reserve(list.size());
        for (qsizetype i = 0; i < list.size(); ++i)
            position.insert(list[i], i);
        return position;
    }

    void removeGone(const QList<Row> &target)
    {
        const QSet<Row> kept(target.cbegin(), target.cend());
        // From the end, one change per run of adjacent rows.
        for (qsizetype last = m_rows.size() - 1; last >= 0;) {
            if (kept.contains(m_rows[last])) {
                --last;
                continue;
            }
            qsizetype first = last;
            while (first > 0 && !kept.contains(m_rows[first - 1]))
                --first;
            m_changes.beginRemove(first, last);
            m_rows.remove(first, last - first + 1);
            m_changes.endRemove();
            last = first - 1;
        }
    }

    void moveToOrder(const QList<Row> &target)
    {
        // The rows are now the target's without its new elements. Each row
        // off the longest run moves to just behind the row that precedes it
        // in the target, which is in its place by then.
        const QHash<Row, qsizetype> targetPosition = positionsIn(target);
        QList<qsizetype> positions;
        for (const Row &row : std::as_const(m_rows))
            positions.append(targetPosition.value(row));
        QSet<Row> staying;
        for (const qsizetype i : longestIncreasingRun(positions))
            staying.insert(m_rows[i]);
        if (staying.size() == m_rows.size())
            return;

        const Row *predecessor = nullptr;
        for (const Row &row : target) {
            const qsizetype from = m_rows.indexOf(row);
            if (from < 0)
                continue; // new: inserted later
            if (!staying.contains(row)) {
                qsizetype to = predecessor ? m_rows.indexOf(*predecessor) + 1 : 0;
                if (to > from)
                    --to; // the predecessor's index shifts once this row leaves
                if (to != from) {
                    m_changes.beginMove(from, to);
                    m_rows.move(from, to);
                    m_changes.endMove();
                }
            }
            predecessor = &row;
        }
    }

    void insertNew(const QList<Row> &target)
    {
        const QSet<Row> present(m_rows.cbegin(), m_rows.cend());
        for (qsizetype i = 0; i < target.size();) {
            if (present.contains(target[i])) {
                ++i;
                continue;
            }
            qsizetype end = i + 1;
            while (end < target.size() && !present.contains(target[end]))
                ++end;
            m_changes.beginInsert(i, end - 1);
            m_rows.insert(i, end - i, Row());
            std::copy(target.cbegin() + i, target.cbegin() + end, m_rows.begin() + i);
            m_changes.endInsert();
            i = end;
        }
    }

    void replaceRows(const QList<Row> &target)
    {
        // The rows both lists have are rearranged in one change (a row
        // already shown may take another element, so a view rebinds what it
        // built rather than building anew); the rows only one list has are
        // removed from or added at the end in one run.
        const qsizetype common = std::min(m_rows.size(), target.size());
        if (m_rows.size() > common) {
            m_changes.beginRemove(common, m_rows.size() - 1);
            m_rows.resize(common);
            m_changes.endRemove();
        }
        if (common > 0) {
            QHash<Row, qsizetype> newRow;
            newRow.reserve(common);
            for (qsizetype i = 0; i < common; ++i)
                newRow.insert(target[i], i);
            m_changes.beginRearrange([&](qsizetype row) { return newRow.value(m_rows[row], -1); });
            std::copy(target.cbegin(), target.cbegin() + common, m_rows.begin());
            m_changes.endRearrange();
        }
        if (target.size() > common) {
            m_changes.beginInsert(common, target.size() - 1);
            m_rows.append(target.mid(common));
            m_changes.endInsert();
        }
    }

    QList<Row> &m_rows;
    RowChanges &m_changes;
};
