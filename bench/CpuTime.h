#pragma once

#include "ProcessStat.h"

#include <unistd.h>

// Processor time a process has used so far, user and kernel, in seconds; 0
// when it cannot be read.
inline double cpuSeconds(qint64 pid)
{
    const std::optional<ProcessStat> stat = ProcessStat::read(pid);
    return stat ? static_cast<double>(stat->cpuTicks) / static_cast<double>(sysconf(_SC_CLK_TCK)) : 0;
}
