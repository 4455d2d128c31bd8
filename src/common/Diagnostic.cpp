#include "Diagnostic.h"

#include <QMutex>

#include <cstdio>

namespace {

constexpr qsizetype keptLines = 50;

// Lines come from the main thread and from the system's threads alike.
QMutex recentMutex;
QStringList recentLines;

} // namespace

void diagnostic(const QString &line)
{
    {
        const QMutexLocker lock(&recentMutex);
        recentLines.append(line);
        if (recentLines.size() > keptLines)
            recentLines.removeFirst();
    }
    // One call, so lines written from several threads do not interleave.
    std::fputs(qUtf8Printable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

QStringList recentDiagnostics()
{
    const QMutexLocker lock(&recentMutex);
    return recentLines;
}
