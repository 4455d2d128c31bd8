/*
 * Builds each line as a Log message and decides where it goes. Lines from the service and from
 * frpc pass through append(), which keeps and broadcasts them; alerts go straight to the stream.
 * open() replays what was kept.
 */
#include "ServiceLog.h"

#include <QDateTime>

namespace {

constexpr std::size_t backlogLines = 2000;

// The time is taken here, in whole seconds, so a replayed line shows when it was written and not
// when it was sent.
Log makeLog(Log::Category category, Log::Level level, const QString &source, const QString &text)
{
    Log line;
    line.set_category(category);
    line.set_level(level);
    line.set_time(QDateTime::currentSecsSinceEpoch());
    line.set_source(source.toStdString());
    line.set_data(text.toStdString());
    return line;
}

} // namespace

ServiceLog::ServiceLog(StreamHub<Log> &stream, Diagnostics diagnostics)
    : m_stream(stream)
    , m_diagnostics(std::move(diagnostics))
    , m_backlog(backlogLines)
{
}

void ServiceLog::diagnose(const QString &line) const
{
    // The function may be unset, and calling an empty std::function would throw.
    if (m_diagnostics)
        m_diagnostics(line);
}

void ServiceLog::service(Log::Level level, const QString &text)
{
    diagnose(text);
    append(makeLog(Log::Service, level, QStringLiteral("Service"), text));
}

void ServiceLog::frpc(const QString &source, Log::Level level, const QString &line)
{
    append(makeLog(Log::Frpc, level, source, line));
}

void ServiceLog::alert(Log::Level level, const QString &source, const QString &text)
{
    // Bypasses append(), which would also keep the alert.
    m_stream.broadcast(makeLog(Log::Alert, level, source, text));
}

void ServiceLog::open(const std::shared_ptr<StreamOutbox<Log>> &outbox)
{
    std::vector<Log> backlog = m_backlog.lines();
    // A client waits for a first message before it counts as connected. With
    // nothing to replay, send a line of the Unknown category, which clients
    // drop.
    if (backlog.empty())
        backlog.push_back(makeLog(Log::Unknown, Log::Debug, QStringLiteral("Service"), QString()));
    m_stream.open(outbox, backlog);
}

void ServiceLog::append(const Log &line)
{
    m_backlog.append(line);
    m_stream.broadcast(line);
}
