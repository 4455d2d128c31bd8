/*
 * One table serves both directions, so a letter and its level cannot drift apart; None has no
 * entry and is handled as the empty string by each function.
 */
#include "LogLevel.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<LogLevel, char16_t>, 6> letters { {
    { LogLevel::Trace, u'T' },
    { LogLevel::Debug, u'D' },
    { LogLevel::Info, u'I' },
    { LogLevel::Warning, u'W' },
    { LogLevel::Error, u'E' },
    { LogLevel::Fatal, u'F' },
} };

} // namespace

QString logLevelRawValue(LogLevel level)
{
    for (const auto &[candidate, letter] : letters) {
        if (candidate == level)
            return QString(QChar(letter));
    }
    return {};
}

std::optional<LogLevel> logLevelFromRawValue(const QString &raw)
{
    if (raw.isEmpty())
        return LogLevel::None;
    // Checked before raw[0] is compared, or "WARN" would pass for Warning.
    if (raw.size() != 1)
        return std::nullopt;
    for (const auto &[level, letter] : letters) {
        if (raw[0] == QChar(letter))
            return level;
    }
    return std::nullopt;
}
