#pragma once

#include "PasswordHash.h"
#include "UnaryResponder.h"
#include "velmux.pb.h"

#include <QFuture>
#include <QFutureWatcher>

#include <deque>
#include <functional>

// Configuration updates, applied one at a time in the order the service
// accepted them. An update with a new password waits for its hash, which is
// slow on purpose and made off the event loop, and every update accepted
// after it waits too: a quick second update must never overtake the first
// (it would apply against the old password, or be undone by the first).
class ConfigUpdateQueue {
public:
    // The key an update carries when the password stays as it is; no key
    // removes the password, any other key is a new one.
    static constexpr const char *passwordMarker = "SET";

    using Hasher = std::function<QFuture<PasswordHash>(const QString &password)>;
    // Applies one update with the password it leaves in place and answers
    // its call.
    using Apply = std::function<void(
        const ServiceConfig &update, const PasswordHash &password, const UnaryResponder<Empty> &responder)>;

    ConfigUpdateQueue(Hasher hasher, std::function<PasswordHash()> currentPassword, Apply apply);

    void push(const ServiceConfig &update, const UnaryResponder<Empty> &responder);
    // Accepted and not yet applied, including one whose password is hashing.
    int waiting() const { return static_cast<int>(m_queue.size()); }
    // Drops what waits, without answering: the calls are ended by whoever
    // stops the service. A hash still running is then ignored.
    void clear() { m_queue.clear(); }

private:
    struct Pending {
        ServiceConfig update;
        UnaryResponder<Empty> responder;
    };

    void next();
    void applyFirst(const PasswordHash &password);

    Hasher m_hasher;
    std::function<PasswordHash()> m_currentPassword;
    Apply m_apply;
    std::deque<Pending> m_queue;
    QFutureWatcher<PasswordHash> m_hashing;
};
