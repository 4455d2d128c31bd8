/*
 * Checks how RowDiff turns one list into another while telling a listener about each step, as an
 * item model has to tell its views. A table row gives the list before and after, the limit for
 * changes made one by one, and the announcements expected. apply() edits the list in place and
 * calls the Recorder around each change; the Recorder reads that same list through a reference,
 * notes the announcement as text and collects what does not fit. At the end the list, the texts
 * and the faults are compared, so a right result with wrong announcements still fails.
 */
#include "RowDiff.h"

#include <QTest>

#include <algorithm>
#include <functional>

namespace {

// Qt's own == hands memcmp the null data of an empty list.
bool same(const QList<int> &a, const QList<int> &b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend());
}

// Writes down each change as the rows announce it, and replays it on a copy
// of its own: before every change the rows must still be that copy (nothing
// changed unannounced), after it they must be the copy changed as announced.
class Recorder final : public RowChanges {
public:
    explicit Recorder(const QList<int> &rows)
        : m_rows(rows)
        , m_copy(rows)
    {
    }

    QStringList changes;
    QStringList faults;

    void beginRemove(qsizetype first, qsizetype last) override
    {
        begin(QStringLiteral("remove %1-%2").arg(first).arg(last),
            [this, first, last] { m_copy.remove(first, last - first + 1); });
    }
    void endRemove() override { end(); }
    void beginMove(qsizetype from, qsizetype to) override
    {
        // The second number is the row the element has after the move, as with QList::move():
        // "move 0>4" turns 1 2 3 4 5 into 2 3 4 5 1. QAbstractItemModel::beginMoveRows() would
        // call that place 5.
        begin(QStringLiteral("move %1>%2").arg(from).arg(to), [this, from, to] { m_copy.move(from, to); });
    }
    void endMove() override { end(); }
    void beginInsert(qsizetype first, qsizetype last) override
    {
        // The new elements are the rows' own: only their places are announced.
        begin(QStringLiteral("insert %1-%2").arg(first).arg(last), [this, first, last] {
            // Going upwards keeps each row number valid while the copy grows. The replay runs in
            // end(), when m_rows already holds the new elements.
            for (qsizetype row = first; row <= last; ++row)
                m_copy.insert(row, m_rows.value(row));
        });
    }
    void endInsert() override { end(); }
    void beginRearrange(const std::function<qsizetype(qsizetype)> &newRow) override
    {
        QStringList rows;
        QList<qsizetype> to;
        // The function is asked about each old row here and the answers are copied into the
        // replay, which runs after this call has returned and the reference may be gone.
        for (qsizetype row = 0; row < m_copy.size(); ++row) {
            to.append(newRow(row));
            rows.append(QString::number(to.last()));
        }
        begin(QStringLiteral("rearrange ") + rows.join(u' '), [this, to] {
            // Elements that took the place of leaving ones are not announced, so the copy takes
            // over the rows as they are and end() finds the two equal. The real check is per old
            // row: a negative number means that its element is gone, another number is the row
            // where it now stands.
            const QList<int> before = m_copy;
            m_copy = m_rows;
            for (qsizetype row = 0; row < before.size(); ++row) {
                const bool followed
                    = to[row] < 0 ? !m_rows.contains(before[row]) : m_rows[to[row]] == before[row];
                if (!followed)
                    faults.append(QStringLiteral("row %1 of the rearrangement lost its element").arg(row));
            }
        });
    }
    void endRearrange() override { end(); }

private:
    void begin(const QString &change, std::function<void()> replay)
    {
        changes.append(change);
        if (!same(m_rows, m_copy))
            faults.append(QStringLiteral("the rows changed before \"%1\"").arg(change));
        // Kept for end(): the rows themselves change between the two calls, and the copy must not
        // run ahead of them.
        m_replay = std::move(replay);
    }
    void end()
    {
        m_replay();
        if (!same(m_rows, m_copy))
            faults.append(QStringLiteral("the rows are not as \"%1\" announced").arg(changes.last()));
    }

    // A reference to the list that RowDiff edits, which has to outlive the recorder; m_copy is the
    // independent list it is checked against.
    const QList<int> &m_rows;
    QList<int> m_copy;
    std::function<void()> m_replay;
};

// Above any change of these tables: every change is announced row by row.
constexpr int neverReplaced = 1000;

} // namespace

// Lists of small numbers stand for the rows' elements: what a list turns
// into, and which changes it announces on the way.
class TestRowDiff : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void announcesEachChange_data()
    {
        QTest::addColumn<QList<int>>("before");
        QTest::addColumn<QList<int>>("after");
        QTest::addColumn<int>("largeChange");
        QTest::addColumn<QStringList>("changes");

        QTest::newRow("empty stays empty")
            << QList<int> {} << QList<int> {} << neverReplaced << QStringList {};
        QTest::newRow("same order") << QList<int> { 1, 2, 3 } << QList<int> { 1, 2, 3 } << neverReplaced
                                    << QStringList {};
        QTest::newRow("all new") << QList<int> {} << QList<int> { 1, 2, 3 } << neverReplaced
                                 << QStringList { "insert 0-2" };
        QTest::newRow("all gone") << QList<int> { 1, 2, 3 } << QList<int> {} << neverReplaced
                                  << QStringList { "remove 0-2" };
        // The 5 in row 4 leaves first, so rows 1-2 still mean 2 and 3.
        QTest::newRow("removals run by run, the last first") << QList<int> { 1, 2, 3, 4, 5,
            6 } << QList<int> { 1, 4, 6 } << neverReplaced << QStringList { "remove 4-4", "remove 1-2" };
        QTest::newRow("insertions run by run") << QList<int> { 1, 4 } << QList<int> { 1, 2, 3, 4, 5 }
                                               << neverReplaced << QStringList { "insert 1-2", "insert 4-4" };
        QTest::newRow("the last to the front") << QList<int> { 1, 2, 3, 4, 5 } << QList<int> { 5, 1, 2, 3, 4 }
                                               << neverReplaced << QStringList { "move 4>0" };
        QTest::newRow("the first to the end") << QList<int> { 1, 2, 3, 4, 5 } << QList<int> { 2, 3, 4, 5, 1 }
                                              << neverReplaced << QStringList { "move 0>4" };
        QTest::newRow("neighbours swap") << QList<int> { 1, 2, 3 } << QList<int> { 2, 1, 3 } << neverReplaced
                                         << QStringList { "move 0>1" };
        // 1 2 3 4 becomes 1 2 4 3, then 1 4 3 2, then 4 3 2 1; the 4 is the one that is not moved
        // itself.
        QTest::newRow("reversal: all but one move once")
            << QList<int> { 1, 2, 3, 4 } << QList<int> { 4, 3, 2, 1 } << neverReplaced
            << QStringList { "move 2>3", "move 1>3", "move 0>3" };
        // Step by step: 1 2 3 4, then 1 2 4, 1 4 2, 4 2 1, 6 4 2 1 and 6 4 2 7 1. Insertions are
        // numbered as in the final list, which works because they go from the front to the back.
        QTest::newRow("removals, then moves, then insertions")
            << QList<int> { 1, 2, 3, 4, 5 } << QList<int> { 6, 4, 2, 7, 1 } << neverReplaced
            << QStringList { "remove 4-4", "remove 2-2", "move 1>2", "move 0>2", "insert 0-0", "insert 3-3" };

        // Past the limit, the rows both lists have are rearranged at once;
        // the rest leave or join at the end.
        QTest::newRow("replaced, longer after") << QList<int> { 1, 2, 3 } << QList<int> { 3, 1, 2, 4, 5 } << 2
                                                << QStringList { "rearrange 1 2 0", "insert 3-4" };
        // Two rows leave at the end and the 4 goes with them, though the new list has it too. The
        // remaining rows then get 4 and 9 as new content, so neither 1 nor 2 has a new row.
        QTest::newRow("replaced, shorter after") << QList<int> { 1, 2, 3, 4 } << QList<int> { 4, 9 } << 2
                                                 << QStringList { "remove 2-3", "rearrange -1 -1" };
        QTest::newRow("replaced by nothing")
            << QList<int> { 1, 2 } << QList<int> {} << 0 << QStringList { "remove 0-1" };
        QTest::newRow("replacing nothing")
            << QList<int> {} << QList<int> { 1, 2 } << 0 << QStringList { "insert 0-1" };
        // One row moves and one joins, two in all, which is not above 2; "replaced, longer after"
        // has one more joining row.
        QTest::newRow("at the limit, still row by row") << QList<int> { 1, 2, 3 } << QList<int> { 3, 1, 2, 4 }
                                                        << 2 << QStringList { "move 2>0", "insert 3-3" };
        QTest::newRow("unchanged under any limit")
            << QList<int> { 1, 2 } << QList<int> { 1, 2 } << 0 << QStringList {};
    }

    void announcesEachChange()
    {
        QFETCH(QList<int>, before);
        QFETCH(QList<int>, after);
        QFETCH(int, largeChange);
        QFETCH(QStringList, changes);

        // The recorder takes its copy from rows, so it is built before apply() touches them.
        QList<int> rows = before;
        Recorder recorder(rows);
        RowDiff<int>(rows, recorder).apply(after, largeChange);

        QCOMPARE(rows, after);
        QCOMPARE(recorder.changes, changes);
        QCOMPARE(recorder.faults, QStringList());
    }
};

QTEST_GUILESS_MAIN(TestRowDiff)
#include "tst_rowdiff.moc"
