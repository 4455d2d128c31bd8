#pragma once

#include "LogLevel.h"

#include <QString>
#include <QUuid>

#include <memory>

// One log record. Shared between the model's list and the log view, which
// tells records apart by id; never changed once it is in the list.
struct LogModel {
    QUuid id;
    QString source;
    QString time;
    LogLevel level = LogLevel::None;
    QString data;
};

using LogRecord = std::shared_ptr<const LogModel>;
