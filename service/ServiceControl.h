#pragma once

#include "ConfigUpdateQueue.h"
#include "MethodFailures.h"
#include "ServiceStreams.h"

#include <functional>

// Lets tests and tools steer a running service beyond what the protocol
// offers: send any stream message, make a method fail, hold back or end a
// stream, or make the service die as if it crashed. Use on the service's
// event loop.
class ServiceControl {
public:
    ServiceControl(ServiceStreams *streams, MethodFailures *failures, const ConfigUpdateQueue *configUpdates,
        std::function<void()> crash);

    void push(const StateUpdate &message) { m_streams->state.broadcast(message); }
    void push(const Log &message) { m_streams->log.broadcast(message); }
    void push(const TunnelUpdate &message) { m_streams->tunnels.broadcast(message); }
    void push(const StatsUpdate &message) { m_streams->stats.broadcast(message); }

    // Method names as in the protocol: "Login", "StreamLog", ...
    void failMethod(const QString &method, const grpc::Status &status) { m_failures->set(method, status); }
    void clearFailure(const QString &method) { m_failures->clear(method); }

    // While held, clients that open the stream get nothing, not even their
    // snapshot; releasing sends what was held back.
    void holdFirstMessages(ServiceStreams::Kind kind, bool hold);
    // Ends the stream for every current client with status.
    void endStream(ServiceStreams::Kind kind, const grpc::Status &status);
    int clientCount(ServiceStreams::Kind kind);
    // Configuration updates accepted and not yet applied.
    int configUpdatesWaiting() const { return m_configUpdates->waiting(); }

    // Drops every connection at once and stops answering, without saving
    // state or removing the socket file, as a crash would. The instance lock
    // goes too, as with a dead process.
    void crash() { m_crash(); }

private:
    ServiceStreams *m_streams;
    MethodFailures *m_failures;
    const ConfigUpdateQueue *m_configUpdates;
    std::function<void()> m_crash;
};
