#pragma once

#include "Processes.h"

// Reads /proc. Two processes belong to the same installation when they run
// as the same user for the same application-group container, resolved from
// each one's own environment and working directory the way the programs
// resolve it themselves: a service for another container (another session's
// data home, a test's private directory) is somebody else's.
//
// A process is ours when its executable (from /proc/PID/exe) has the name
// asked for and AppGroupContainer::pathFor, applied to its
// /proc/PID/environ (a relative path taken from its /proc/PID/cwd), gives our
// container: comparing the raw variable would take another session's
// service (another XDG_DATA_HOME) for ours. Processes are ordered by start
// time (/proc/PID/stat, read through ProcessStat, the one reader of that
// file, tests included), ties by process id. handlesTermination reads
// SigCgt from /proc/PID/status.
class LinuxProcesses : public Processes {
public:
    QList<qint64> find(const QString &executableName) const override;
    QList<qint64> findOlder(const QString &executableName) const override;
    bool isRunning(qint64 pid) const override;
    bool handlesTermination(qint64 pid) const override;
    bool terminate(qint64 pid) override;
    bool forceTerminate(qint64 pid) override;
};
