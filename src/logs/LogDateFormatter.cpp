/*
 * Formats a time only when its second differs from the previous call's.
 */
#include "LogDateFormatter.h"

#include <QDateTime>
#include <QLocale>

QString LogDateFormatter::format(qint64 secondsSinceEpoch)
{
    // The null check makes a first call with second 0 format too, though it equals the initial
    // m_lastSeconds.
    if (m_lastText.isNull() || secondsSinceEpoch != m_lastSeconds) {
        const QDateTime time = QDateTime::fromSecsSinceEpoch(secondsSinceEpoch, Qt::LocalTime);
        m_lastText = QLocale().toString(time, QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        m_lastSeconds = secondsSinceEpoch;
    }
    return m_lastText;
}
