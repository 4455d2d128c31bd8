#pragma once

#include "LogModel.h"

#include <QMap>
#include <QString>

#include <deque>

// The newest log records and how many of them each source has.
//
// Appending and counting are separate steps: a record is appended at once and
// counted later, in order, by countNext(), which then trims the list to its
// bound. Records that leave the list before their count step (trimmed in a
// burst, or cleared) are remembered as such, so their step neither counts
// them nor takes a count away: the per-source counts always equal what the
// list holds among counted records.
class LogList {
public:
    static constexpr qsizetype maximumSize = 4096;

    const std::deque<LogRecord> &records() const { return m_records; }
    const QMap<QString, int> &sourceCounts() const { return m_counts; }

    void append(LogRecord record);

    struct Bookkeeping {
        bool countsChanged = false;
        qsizetype trimmed = 0;
    };
    // The count step of the oldest record not counted yet.
    Bookkeeping countNext();

    void clear();

private:
    void decrement(const QString &source);

    std::deque<LogRecord> m_records;
    QMap<QString, int> m_counts;
    // m_records = [counted][not yet counted]
    qsizetype m_counted = 0;
    // Count steps still to come for records that already left the list.
    qsizetype m_gone = 0;
};
