#pragma once

#include "ConfigUpdateQueue.h"
#include "Result.h"
#include "ServiceState.h"
#include "UnaryResponder.h"
#include "velmux.pb.h"

#include <QString>

#include <functional>

// The service's configuration and remote-management password, as the state
// keeps them. An update whose values make no sense is refused at once; the
// others are applied one at a time in the order they came (ConfigUpdateQueue),
// each saved, written to the log and announced as clients see the
// configuration: the password only as set or not. Remote management needs a
// password, which only the updates before it decide, so an update that turns
// it on without one is refused when its turn comes.
class ServiceConfiguration {
public:
    struct Effects {
        std::function<void()> save; // the state changed
        std::function<void(const QString &line)> log;
        // Puts an applied configuration to work, before it is saved.
        std::function<void(const ServiceConfig &config)> use;
        std::function<void(const ServiceConfig &reported)> announce;
    };

    ServiceConfiguration(ServiceState &state, ConfigUpdateQueue::Hasher hasher, Effects effects);

    // What clients are shown: the password only as the marker, or no key.
    ServiceConfig reported() const;
    // Refuses values that make no sense, or queues the update; its call is
    // answered once it is applied.
    void update(const ServiceConfig &request, const UnaryResponder<Empty> &responder);
    // What waits to be applied (and the test controls count).
    ConfigUpdateQueue &queue() { return m_queue; }

    // Whether the values make sense, whatever the updates before them.
    static Result<void> check(const ServiceConfig &config);

private:
    void apply(
        const ServiceConfig &update, const PasswordHash &password, const UnaryResponder<Empty> &responder);

    ServiceState &m_state;
    Effects m_effects;
    ConfigUpdateQueue m_queue;
};
