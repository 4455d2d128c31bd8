#pragma once

#include "LogDateFormatter.h"
#include "LogList.h"
#include "velmux.pb.h"

#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <deque>

// The log records the launcher keeps: oldest first, at most 4096 once the
// bookkeeping has run, and how many each source has.
//
// Each record's count is a step after its append, but the steps of one burst
// run in one queued call, with one logsTrimmed and one logFiltersChanged for
// them all: a queued call per record cost more than the record. A source
// menu rebuilt from logFilters at every count took most of the main thread
// under a stream of log lines, hence `sources`. Under 20,000 lines a second
// (bench_logview) most of the main thread's time goes to inserting and
// trimming lines in the QTextDocument; memory stays flat once the bound is
// reached.
class LogStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of the launcher model.")
    Q_PROPERTY(QVariantMap logFilters READ logFiltersForViews NOTIFY logFiltersChanged)
    // The sources with records, in plain string order. Changes only when a
    // source comes or goes, not with every count: views that list the
    // sources are not rebuilt for each record.
    Q_PROPERTY(QStringList sources READ sources NOTIFY sourcesChanged)

public:
    using QObject::QObject;

    const std::deque<LogRecord> &records() const { return m_logs.records(); }
    // Records per source.
    const QMap<QString, int> &logFilters() const { return m_logs.sourceCounts(); }
    QStringList sources() const { return m_sources; }
    // Takes one message of the log stream: drops Unknown, hands Alert on
    // (statusAlert) and appends everything else. Counting and trimming
    // follow as a separate step.
    void appendLog(const Log &message);
    // Empties the list and the counts (the log page's clear).
    Q_INVOKABLE void clearLogs();

Q_SIGNALS:
    // Incremental changes, for views that follow the list.
    void logAppended(const LogRecord &record);
    void logsTrimmed(qsizetype count);
    void logsCleared();
    void logFiltersChanged();
    void sourcesChanged();
    // An Alert message: for the desktop notifications, not the list.
    void statusAlert(const Log &message);

private:
    void countDueLogs();
    QVariantMap logFiltersForViews() const;
    void updateSources();

    LogList m_logs;
    // Bookkeeping steps scheduled and not yet run, one per appended record.
    qsizetype m_stepsDue = 0;
    LogDateFormatter m_logDateFormatter;
    QStringList m_sources;
};
