#pragma once

#include <QString>

// One service per container. The service takes an exclusive flock on a file
// in the container before it touches the socket or the state directory and
// keeps it for as long as this object lives. Whatever finds the lock taken
// leaves everything alone, so two services started at the same moment can no
// longer both decide that nobody answers on the socket. The kernel drops the
// lock however the process ends, so a killed service never blocks the next
// one. The file itself stays: removing it would let the next two services
// lock two different files.
class InstanceLock {
public:
    enum class Outcome { Taken, HeldElsewhere, Failed };

    struct Result {
        Outcome outcome;
        QString message; // what happened, for the diagnostics
    };

    InstanceLock() = default;
    ~InstanceLock() { release(); }
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // The lock file of a container whose "Library/Caches" folder exists.
    static QString pathIn(const QString &container);

    Result take(const QString &path);
    void release();

private:
    int m_fd = -1;
};
