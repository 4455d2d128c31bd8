/*
 * Records enter at the back, are counted from the front and leave at the front.
 */
#include "LogList.h"

void LogList::append(LogRecord record)
{
    m_records.push_back(std::move(record));
}

LogList::Bookkeeping LogList::countNext()
{
    Bookkeeping result;
    if (m_gone > 0) {
        --m_gone;
    } else if (m_counted < qsizetype(m_records.size())) {
        ++m_counts[m_records[m_counted]->source];
        ++m_counted;
        result.countsChanged = true;
    }
    while (qsizetype(m_records.size()) > maximumSize) {
        if (m_counted > 0) {
            decrement(m_records.front()->source);
            --m_counted;
            result.countsChanged = true;
        } else {
            // With 5000 uncounted records, the first step counts one, trims 904 and leaves 903
            // here.
            ++m_gone;
        }
        m_records.pop_front();
        ++result.trimmed;
    }
    return result;
}

void LogList::clear()
{
    // Added, since earlier departures may still have steps due.
    m_gone += qsizetype(m_records.size()) - m_counted;
    m_records.clear();
    m_counts.clear();
    m_counted = 0;
}

void LogList::decrement(const QString &source)
{
    const auto it = m_counts.find(source);
    // Erasing at zero keeps departed sources out of the keys.
    if (--it.value() == 0)
        m_counts.erase(it);
}
