#pragma once

#include "velmux.pb.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>

#include <functional>
#include <memory>
#include <optional>

// Sends the service configuration one call at a time. Two calls in flight
// have no defined order at the service, so a user flipping two switches
// quickly could end with the older configuration. While a call runs, a newer
// configuration only replaces the one waiting, which goes out when the call
// has finished: the last local state wins, and fast flipping costs two calls,
// not one per flip.
class ConfigSender {
public:
    // Sends one configuration; fails with the call's error.
    using Send = std::function<QFuture<void>(const ServiceConfig &config)>;

    explicit ConfigSender(Send send);

    // Finishes with the outcome of the call that carries this configuration.
    // Replaced while waiting, it finishes at once without error: its change
    // travels with the newer configuration, whose call reports any failure.
    QFuture<void> send(const ServiceConfig &config);

private:
    struct Waiting {
        ServiceConfig config;
        std::shared_ptr<QPromise<void>> outcome;
    };

    QFuture<void> start(const ServiceConfig &config);
    void sendWaiting();

    Send m_send;
    bool m_inFlight = false;
    QFutureWatcher<void> m_call;
    std::optional<Waiting> m_waiting;
};
