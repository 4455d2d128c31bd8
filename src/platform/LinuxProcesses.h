#pragma once

#include "Processes.h"

// Reads /proc. Two processes belong to the same installation when they run
// as the same user with the same $ORVANE_APP_GROUP_DIR (or both without it):
// a service for another container is somebody else's, which also keeps tests
// that run side by side from seeing each other's processes.
class LinuxProcesses : public Processes
{
public:
    QList<qint64> find(const QString &executableName) const override;
    bool isRunning(qint64 pid) const override;
    bool terminate(qint64 pid) override;
    bool forceTerminate(qint64 pid) override;
};
