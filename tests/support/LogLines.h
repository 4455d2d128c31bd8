#pragma once

#include "velmux.pb.h"

#include <QString>

// A log line as the service's stream carries it.
inline Log serviceLog(
    const QString &data, const QString &source = QStringLiteral("Service"), Log::Level level = Log::Info)
{
    Log log;
    log.set_category(Log::Service);
    log.set_level(level);
    log.set_source(source.toStdString());
    log.set_data(data.toStdString());
    return log;
}
