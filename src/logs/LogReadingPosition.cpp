#include "LogReadingPosition.h"

void LogReadingPosition::setOffset(const QVariant &offset)
{
    // undefined from QML arrives as an invalid variant; null counts the same.
    const QVariant value = offset.isNull() ? QVariant() : offset;
    if (m_offset == value)
        return;
    m_offset = value;
    Q_EMIT offsetChanged();
}
