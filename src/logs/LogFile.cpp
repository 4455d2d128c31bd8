/*
 * Renders the records whose source equals the filter as plain text, and saves lines through
 * QSaveFile, which replaces the target only on commit().
 */
#include "LogFile.h"

#include "LogLineRenderer.h"
#include "LogStore.h"

#include <QSaveFile>

QStringList LogFile::shownLines(const LogStore &logs, const QString &filter)
{
    const LogLineRenderer renderer;
    QStringList lines;
    for (const LogRecord &record : logs.records()) {
        if (filter.isEmpty() || record->source == filter)
            lines.append(renderer.plainText(*record));
    }
    return lines;
}

QString LogFile::write(const QString &path, const QStringList &lines)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.write(lines.join(u'\n').toUtf8());
    // An error in write() shows up here as well, because QSaveFile remembers it and commit() then
    // fails.
    if (!file.commit())
        return file.errorString();
    return {};
}
