#pragma once

#include "Processes.h"

// Reads /proc. Two processes belong to the same installation when they run
// as the same user for the same application-group container, resolved from
// each one's own environment and working directory the way the programs
// resolve it themselves: a service for another container (another session's
// data home, a test's private directory) is somebody else's.
class LinuxProcesses : public Processes {
public:
    QList<qint64> find(const QString &executableName) const override;
    QList<qint64> findOlder(const QString &executableName) const override;
    bool isRunning(qint64 pid) const override;
    bool handlesTermination(qint64 pid) const override;
    bool terminate(qint64 pid) override;
    bool forceTerminate(qint64 pid) override;
};
