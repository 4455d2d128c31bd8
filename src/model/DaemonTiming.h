#pragma once

#include <chrono>

// How patiently the service host works. The defaults are the product's; tests
// pass shorter ones so that many watch rounds and a forced shutdown fit in a
// fraction of a second.
struct DaemonTiming {
    // Between two looks for the service process.
    std::chrono::milliseconds watchPeriod { std::chrono::seconds(1) };
    // Between two looks for the process to end during shutdown.
    std::chrono::milliseconds exitPoll { 100 };
    // How long the process may take to end before it is forced.
    std::chrono::milliseconds exitGrace { std::chrono::seconds(10) };
};
