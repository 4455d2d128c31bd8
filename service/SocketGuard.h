#pragma once

#include <QString>

// Makes the socket path ready for a new service: the container and its
// caches folder exist with mode 0700, no live service answers on the path,
// and a socket file left by a service that died is removed.
class SocketGuard {
public:
    enum class Outcome { Ready, AlreadyRunning, Failed };

    struct Result {
        Outcome outcome;
        QString message; // what happened, for the diagnostics
    };

    static Result prepare(const QString &container, const QString &socketPath);
    // Restricts the socket file to its owner once the server created it.
    static QString restrict(const QString &socketPath);
};
