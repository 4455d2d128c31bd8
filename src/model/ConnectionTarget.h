#pragma once

#include "VelmuxServiceAsyncClient.h"

#include <QFuture>

#include <optional>

// What a connection to the service reads and writes: the launcher model, or a
// recorder in tests. Everything is called on the main thread.
class ConnectionTarget {
public:
    virtual ~ConnectionTarget() = default;

    // The client of the live connection, or nothing once it has ended.
    virtual void setRpc(std::optional<VelmuxServiceAsyncClient> client) = 0;

    virtual void applyStateUpdate(const StateUpdate &update) = 0;
    virtual void applyLog(const Log &log) = 0;
    virtual void applyTunnelUpdate(const TunnelUpdate &update) = 0;
    virtual void applyStatsUpdate(const StatsUpdate &update) = 0;

    // Runs once the four first messages are applied; resolves to true when
    // the connection has to be dropped (the service was asked to restart).
    virtual QFuture<bool> checkComponentVersions() = 0;

    virtual void setConnected(bool connected) = 0;
    virtual void setConnectionError(bool error) = 0;

    // Empties every mirror of the service's state after a connection ended.
    virtual void resetServiceMirrors() = 0;
};
