#pragma once

#include <QString>

// Renders service log times as "yyyy/MM/dd HH:mm:ss" in local time. Lines
// come in bursts within one second, and each local-time conversion asks the
// C library about the time zone, so the last rendering is kept.
class LogDateFormatter {
public:
    QString format(qint64 secondsSinceEpoch);

private:
    qint64 m_lastSeconds = 0;
    QString m_lastText;
};
