#pragma once

#include <QString>
#include <QStringList>

class LogStore;

// The log as text for a file: the lines the log page shows, and writing
// them out. The save dialog (LogExport) and the support bundle share it.
namespace LogFile {

// The characters of the records shown under filter (all when empty); the
// font changes none of them.
QStringList shownLines(const LogStore &logs, const QString &filter);

// Writes the lines joined by "\n", none after the last, as UTF-8 and
// atomically; empty on success, else the system's reason.
QString write(const QString &path, const QStringList &lines);

} // namespace LogFile
