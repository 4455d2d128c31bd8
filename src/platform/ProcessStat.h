#pragma once

#include <QtGlobal>

#include <optional>

// What /proc/PID/stat tells about a process.
struct ProcessStat {
    char state = '?';
    // Clock ticks since boot.
    qulonglong startTime = 0;

    // Nothing when the process is gone or the file cannot be parsed.
    static std::optional<ProcessStat> read(qint64 pid);
};
