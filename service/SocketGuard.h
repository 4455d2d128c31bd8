#pragma once

#include <QString>

// Makes the socket path ready for a new service: no live service answers on
// the path, and a socket file left by a service that died is removed. Only
// the holder of the container's InstanceLock may call it; anyone else could
// take a live service's socket for a stale one and remove it.
class SocketGuard {
public:
    enum class Outcome { Ready, AlreadyRunning, Failed };

    struct Result {
        Outcome outcome;
        QString message; // what happened, for the diagnostics
    };

    static Result prepare(const QString &socketPath);
    // Restricts the socket file to its owner once the server created it.
    static QString restrict(const QString &socketPath);
};
