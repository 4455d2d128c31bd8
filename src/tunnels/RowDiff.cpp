/*
 * Finds the run in O(n log n) by binary search over the smallest tails, then follows the
 * predecessor links back from the last one.
 */
#include "RowDiff.h"

QList<qsizetype> longestIncreasingRun(const QList<qsizetype> &positions)
{
    QList<qsizetype> tails; // index of the last element of the best run of each length
    QList<qsizetype> previous(positions.size(), -1);
    for (qsizetype i = 0; i < positions.size(); ++i) {
        // For positions 2, 0, 1 tails goes [0], [1], [1, 2], giving indices 1 and 2. An equal
        // value replaces a tail instead of extending the run, which keeps it strictly increasing.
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
