#pragma once

#include "RpcCall.h"
#include "RpcError.h"

#include <functional>
#include <memory>
#include <optional>

// What a running stream reports to, shared between the caller's ReplyStream
// and the call itself. Main thread only.
template<class Message> struct StreamSink {
    // Each message, in arrival order.
    std::function<void(const Message &)> onMessage;
    // The end: no error when the service finished the call with OK.
    std::function<void(const std::optional<RpcError> &)> onFinished;
    // The running call, null once it has completed.
    RpcCall *call = nullptr;
};

// The caller's handle on a server stream. Destroying it cancels the call;
// after cancel() no callback runs any more.
template<class Message> class ReplyStream {
public:
    explicit ReplyStream(std::shared_ptr<StreamSink<Message>> sink)
        : m_sink(std::move(sink))
    {
    }
    ~ReplyStream() { cancel(); }
    ReplyStream(const ReplyStream &) = delete;
    ReplyStream &operator=(const ReplyStream &) = delete;

    void cancel()
    {
        m_sink->onMessage = nullptr;
        m_sink->onFinished = nullptr;
        if (m_sink->call)
            m_sink->call->cancel();
    }

    bool isRunning() const { return m_sink->call != nullptr; }

private:
    std::shared_ptr<StreamSink<Message>> m_sink;
};
