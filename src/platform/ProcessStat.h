#pragma once

#include <QtGlobal>

#include <optional>

// What /proc/PID/stat tells about a process.
struct ProcessStat {
    char state = '?';
    // Clock ticks since boot.
    qulonglong startTime = 0;
    // Clock ticks of processor time used so far, in user and kernel mode.
    qulonglong cpuTicks = 0;
    // Inside exec: the process runs its new program already, but the kernel
    // has not laid out its arguments and environment yet (they read empty).
    bool loadingProgram = false;

    // Nothing when the process is gone or the file cannot be parsed.
    static std::optional<ProcessStat> read(qint64 pid);
};
