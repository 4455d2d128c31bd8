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
    QMetaObject::invokeMethod(this, &LogStore::countNextLog, Qt::QueuedConnection);
}

void LogStore::countNextLog()
{
    const LogList::Bookkeeping done = m_logs.countNext();
    if (done.trimmed > 0)
        Q_EMIT logsTrimmed(done.trimmed);
    if (done.countsChanged) {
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
