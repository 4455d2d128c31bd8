/*
 * Both entry points start from newRecord(), which fills in a fresh id, the source and the raw
 * text, then add time and level while the record is still mutable. It is returned as a pointer to
 * const, so changes belong before the return.
 */
#include "LogIntake.h"

#include "LogDateFormatter.h"
#include "velmux.pb.h"

#include <QRegularExpression>

namespace LogIntake {

namespace {

std::shared_ptr<LogModel> newRecord(const Log &message)
{
    auto record = std::make_shared<LogModel>();
    record->id = QUuid::createUuid();
    record->source = QString::fromStdString(message.source());
    record->data = QString::fromStdString(message.data());
    return record;
}

LogLevel frpcLevel(QStringView letter)
{
    if (letter == u"T")
        return LogLevel::Trace;
    if (letter == u"D")
        return LogLevel::Debug;
    if (letter == u"W")
        return LogLevel::Warning;
    if (letter == u"E")
        return LogLevel::Error;
    // "I" has no branch of its own and ends here.
    return LogLevel::Info;
}

LogLevel serviceLevel(int level)
{
    switch (level) {
    case Log::Debug:
        return LogLevel::Debug;
    case Log::Warn:
        return LogLevel::Warning;
    case Log::Error:
        return LogLevel::Error;
    case Log::Fatal:
        return LogLevel::Fatal;
    // Takes a plain int, so level numbers without a case also become Info.
    default:
        return LogLevel::Info;
    }
}

} // namespace

LogRecord frpcRecord(const Log &message)
{
    // Compiled once. The content stops at a line break, so only the first
    // matching line's content is kept; a carriage return counts as one, or
    // lines ending in CRLF would keep it.
    static const QRegularExpression frpcLine(
        QStringLiteral("(?<Time>\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}) \\[(?<Level>[DIWET])\\] "
                       "(?:\\[[a-zA-Z0-9\\-_\\.]+:\\d+\\] )?(?<Content>[^\\r\\n]+)"));

    auto record = newRecord(message);
    record->source = QStringLiteral("Tunnel/") + record->source;
    // The search is not anchored: text before the timestamp is dropped. After it, "[W]
    // [proxy.go:12] retrying" gives Warning and "retrying", the bracketed file and line being
    // optional. Without a match the record keeps its whole text, an empty time and level None.
    const QRegularExpressionMatch match = frpcLine.match(record->data);
    if (match.hasMatch()) {
        record->time = match.captured(u"Time");
        record->level = frpcLevel(match.capturedView(u"Level"));
        record->data = match.captured(u"Content");
    }
    return record;
}

LogRecord serviceRecord(const Log &message, LogDateFormatter &dateFormatter)
{
    auto record = newRecord(message);
    record->time = dateFormatter.format(message.time());
    record->level = serviceLevel(message.level());
    return record;
}

} // namespace LogIntake
