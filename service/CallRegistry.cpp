/*
 * Holds calls by weak reference, so registering one does not keep it alive; expired entries are
 * swept out at the next admit.
 */
#include "CallRegistry.h"

#include <algorithm>

bool CallRegistry::admit(const std::shared_ptr<OpenCall> &call)
{
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return false;
    std::erase_if(m_calls, [](const std::weak_ptr<OpenCall> &weak) { return weak.expired(); });
    m_calls.push_back(call);
    return true;
}

void CallRegistry::closeAll(const grpc::Status &status)
{
    std::vector<std::weak_ptr<OpenCall>> calls;
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        // Taken out under the lock but closed after it, so a close that reaches admit cannot
        // deadlock.
        calls.swap(m_calls);
    }
    for (const auto &weak : calls) {
        if (const auto call = weak.lock())
            call->close(status);
    }
}
