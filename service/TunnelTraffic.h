#pragma once

#include <QtGlobal>

#include <atomic>

// What one tunnel's forwarder has carried. The forwarders count on their
// thread while the service reads the figures on its own for the statistics
// stream, so every field is atomic; the figures outlive a forwarder, as a
// tunnel that is switched off and on again keeps its totals.
// The statistics stream sends them once a second: total_ul the bytes
// written to visitors, total_dl the bytes written to the local service,
// connections the open connections or UDP mappings. Other tunnel types stay
// at zero.
struct TunnelTraffic {
    // Bytes written to visitors, from the local service.
    std::atomic<qint64> toVisitors { 0 };
    // Bytes written to the local service, from visitors.
    std::atomic<qint64> fromVisitors { 0 };
    // Open connections (TCP) or live peer mappings (UDP).
    std::atomic<int> connections { 0 };
};
