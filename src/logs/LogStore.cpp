#include "LogStore.h"

#include "LogIntake.h"
#include "velmux.pb.h"

void LogStore::appendLog(const Log &message)
{
    LogRecord record;
    switch (message.category()) {
    case Log::Unknown:
        return;
    case Log::Alert:
        Q_EMIT statusAlert(message);
        return;
    case Log::Frpc:
        record = LogIntake::frpcRecord(message);
        break;
    default:
        record = LogIntake::serviceRecord(message, m_logDateFormatter);
        break;
    }
    m_logs.append(record);
    Q_EMIT logAppended(record);
    // Each record's bookkeeping is a later step of its own. The steps of one
    // burst run together in one queued call: a queued call and a round of
    // signals per record cost more than the record itself when the service
    // sends thousands a second.
    if (m_stepsDue++ == 0)
        QMetaObject::invokeMethod(this, &LogStore::countDueLogs, Qt::QueuedConnection);
}

void LogStore::countDueLogs()
{
    qsizetype trimmed = 0;
    bool countsChanged = false;
    for (; m_stepsDue > 0; --m_stepsDue) {
        const LogList::Bookkeeping done = m_logs.countNext();
        trimmed += done.trimmed;
        countsChanged = countsChanged || done.countsChanged;
    }
    if (trimmed > 0)
        Q_EMIT logsTrimmed(trimmed);
    if (countsChanged) {
        Q_EMIT logFiltersChanged();
        updateSources();
    }
}

void LogStore::updateSources()
{
    // A QMap's keys come in QString order, which is plain string order.
    QStringList sources = m_logs.sourceCounts().keys();
    if (sources == m_sources)
        return;
    m_sources = std::move(sources);
    Q_EMIT sourcesChanged();
}

void LogStore::clearLogs()
{
    m_logs.clear();
    Q_EMIT logsCleared();
    Q_EMIT logFiltersChanged();
    updateSources();
}

QVariantMap LogStore::logFiltersForViews() const
{
    QVariantMap map;
    for (auto it = m_logs.sourceCounts().cbegin(); it != m_logs.sourceCounts().cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}
