/*
 * Works through a queue whose front entry is either applied at once or waiting for its hash; the
 * watcher's finished signal then applies it and carries on.
 */
#include "ConfigUpdateQueue.h"

ConfigUpdateQueue::ConfigUpdateQueue(
    Hasher hasher, std::function<PasswordHash()> currentPassword, Apply apply)
    : m_hasher(std::move(hasher))
    , m_currentPassword(std::move(currentPassword))
    , m_apply(std::move(apply))
{
    QObject::connect(&m_hashing, &QFutureWatcher<PasswordHash>::finished, &m_hashing, [this] {
        // clear may have emptied the queue while the hash was running.
        if (m_queue.empty())
            return;
        applyFirst(m_hashing.result());
        next();
    });
}

void ConfigUpdateQueue::push(const ServiceConfig &update, const UnaryResponder<Empty> &responder)
{
    m_queue.push_back({ update, responder });
    // With more than one entry the front is already being hashed, and its completion reaches this
    // one.
    if (m_queue.size() == 1)
        next();
}

void ConfigUpdateQueue::next()
{
    while (!m_queue.empty()) {
        const std::string &key = m_queue.front().update.remote_management_key();
        if (key.empty() || key == passwordMarker) {
            // The current password is read only now, after earlier updates were applied, so a
            // marker keeps what they left.
            applyFirst(key.empty() ? PasswordHash() : m_currentPassword());
            continue;
        }
        m_hashing.setFuture(m_hasher(QString::fromStdString(key)));
        return;
    }
}

void ConfigUpdateQueue::applyFirst(const PasswordHash &password)
{
    const Pending first = std::move(m_queue.front());
    m_queue.pop_front();
    m_apply(first.update, password, first.responder);
}
