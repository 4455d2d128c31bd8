#pragma once

#include <QList>
#include <QString>

// The processes of this user's session that belong to our installation.
class Processes {
public:
    virtual ~Processes() = default;

    // Processes of the current user running the executable with this file
    // name for the same application-group container as we do, oldest first;
    // the calling process itself is never listed.
    virtual QList<qint64> find(const QString &executableName) const = 0;
    // Those of find() that started before the calling process; of two
    // started in the same clock tick the lower process id counts as older,
    // so of any two processes exactly one is the older.
    virtual QList<qint64> findOlder(const QString &executableName) const = 0;
    virtual bool isRunning(qint64 pid) const = 0;
    // Whether the process handles SIGTERM itself yet: one that has only just
    // started would still die by the default action.
    virtual bool handlesTermination(qint64 pid) const = 0;
    // Asks the process to end (SIGTERM); false when the request was refused.
    virtual bool terminate(qint64 pid) = 0;
    // Ends the process at once (SIGKILL); false when that was refused.
    virtual bool forceTerminate(qint64 pid) = 0;
};
