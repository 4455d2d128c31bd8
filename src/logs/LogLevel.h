#pragma once

#include <QString>

#include <optional>

// Severity of a log record; its raw value is the letter the log view shows.
enum class LogLevel { Trace, Debug, Info, Warning, Error, Fatal, None };

QString logLevelRawValue(LogLevel level);
// Exactly "T", "D", "I", "W", "E", "F" or "" (None); nothing for other text.
std::optional<LogLevel> logLevelFromRawValue(const QString &raw);
