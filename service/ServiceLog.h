#pragma once

#include "LogBacklog.h"
#include "StreamHub.h"
#include "velmux.pb.h"

#include <QString>

#include <functional>
#include <memory>

// The log the launcher shows: the service's own lines, which also go to the
// diagnostics, and the frpc processes' lines, sent to the connected clients
// and kept (LogBacklog) for those that connect later. Alerts become desktop
// notifications, so they are sent but never kept: a later client would
// notify again.
class ServiceLog {
public:
    using Diagnostics = std::function<void(const QString &line)>;

    ServiceLog(StreamHub<Log> &stream, Diagnostics diagnostics);

    // Only to the diagnostics: how starting or stopping went.
    void diagnose(const QString &line) const;
    void service(Log::Level level, const QString &text);
    void frpc(const QString &source, Log::Level level, const QString &line);
    void alert(Log::Level level, const QString &source, const QString &text);
    // Forgets what was kept; connected clients keep what they have.
    void clear() { m_backlog.clear(); }
    // A new client: what was kept, or a line it drops when there is none.
    void open(const std::shared_ptr<StreamOutbox<Log>> &outbox);

private:
    void append(const Log &line);

    StreamHub<Log> &m_stream;
    Diagnostics m_diagnostics;
    LogBacklog m_backlog;
};
