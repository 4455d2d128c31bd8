#pragma once

#include "StreamOutbox.h"

#include <algorithm>
#include <memory>
#include <vector>

// Every client of one stream kind. Lives on the service's event loop, which
// is the only place messages are produced, so a client's snapshot always
// goes out before any live message.
template<class Message> class StreamHub {
public:
    using Outbox = StreamOutbox<Message>;

    // Adds a client and queues its snapshot first.
    void open(const std::shared_ptr<Outbox> &outbox, const std::vector<Message> &snapshot)
    {
        if (m_holdNew)
            outbox->hold();
        for (const Message &message : snapshot)
            outbox->push(message);
        prune();
        m_outboxes.push_back(outbox);
    }

    void broadcast(const Message &message)
    {
        prune();
        for (const auto &outbox : m_outboxes)
            outbox->push(message);
    }

    // Ends every client's stream after what is queued for it.
    void endAll(const grpc::Status &status)
    {
        for (const auto &outbox : m_outboxes)
            outbox->end(status);
        m_outboxes.clear();
    }

    // While set, new clients get nothing, not even their snapshot, until
    // released.
    void setHoldNew(bool hold)
    {
        m_holdNew = hold;
        if (hold)
            return;
        for (const auto &outbox : m_outboxes)
            outbox->release();
    }

    int clientCount()
    {
        prune();
        return static_cast<int>(m_outboxes.size());
    }

private:
    void prune()
    {
        std::erase_if(m_outboxes, [](const std::shared_ptr<Outbox> &outbox) { return !outbox->isOpen(); });
    }

    std::vector<std::shared_ptr<Outbox>> m_outboxes;
    bool m_holdNew = false;
};
