#pragma once

#include "ReplyStream.h"
#include "RpcCall.h"

#include <grpcpp/support/client_callback.h>

#include <deque>

// A server-streaming call. Messages arrive on gRPC threads, queue up and reach
// the main thread in batches; when the main thread falls behind, reading
// pauses, so HTTP/2 flow control slows the service down instead of memory
// growing without bound.
template<class Message> class StreamCall final : public RpcCall, public grpc::ClientReadReactor<Message> {
public:
    using Starter
        = std::function<void(grpc::ClientContext *, const Empty *, grpc::ClientReadReactor<Message> *)>;

    StreamCall(ServiceChannel *owner, std::shared_ptr<InFlightCalls> inFlight, Empty request, Starter starter,
        std::shared_ptr<StreamSink<Message>> sink)
        : RpcCall(owner, std::move(inFlight))
        , m_request(std::move(request))
        , m_starter(std::move(starter))
        , m_sink(std::move(sink))
    {
        m_sink->call = this;
    }

    ~StreamCall() override
    {
        if (m_sink->call == this)
            m_sink->call = nullptr;
    }

    void cancel() override
    {
        RpcCall::cancel();
        resumeReading(); // a paused stream must not keep its hold
    }

    void complete(const grpc::Status &status) override
    {
        deliverQueued();
        m_sink->call = nullptr;
        auto finished = m_sink->onFinished;
        m_sink->onMessage = nullptr;
        m_sink->onFinished = nullptr;
        if (!finished)
            return;
        if (status.ok())
            finished(std::nullopt);
        else
            finished(RpcError::fromStatus(status));
    }

    // gRPC side.
    void OnReadDone(bool ok) override
    {
        if (!ok)
            return; // the stream ended; OnDone follows
        bool postDrain = false;
        bool pause = false;
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(m_incoming));
            postDrain = !m_drainPosted;
            m_drainPosted = true;
            pause = m_queue.size() >= maxQueued;
            if (pause) {
                m_paused = true;
                this->AddHold(); // keeps OnDone away until reading resumes
            }
        }
        if (postDrain)
            postToMain([this] { drain(); });
        if (!pause)
            this->StartRead(&m_incoming);
    }

    void OnDone(const grpc::Status &status) override { finishFromGrpc(status); }

private:
    static constexpr std::size_t maxQueued = 4096;

    void start() override
    {
        m_starter(&context(), &m_request, this);
        this->StartRead(&m_incoming);
        this->StartCall();
    }

    void drain()
    {
        // Delivering may drop the last client of the channel, which deletes
        // this call; only touch it again if the channel survived.
        const auto channel = owner();
        deliverQueued();
        if (channel)
            resumeReading();
    }

    void resumeReading()
    {
        bool resume = false;
        {
            std::lock_guard lock(m_mutex);
            resume = std::exchange(m_paused, false);
        }
        if (resume) {
            this->StartRead(&m_incoming);
            this->RemoveHold();
        }
    }

    void deliverQueued()
    {
        std::deque<Message> batch;
        {
            std::lock_guard lock(m_mutex);
            batch.swap(m_queue);
            m_drainPosted = false;
        }
        // A handler may cancel the stream (or drop the whole connection) while
        // we deliver; re-check before every message and keep the sink alive.
        const auto sink = m_sink;
        for (const Message &message : batch) {
            auto handler = sink->onMessage;
            if (!handler)
                return;
            handler(message);
        }
    }

    Empty m_request;
    Starter m_starter;
    std::shared_ptr<StreamSink<Message>> m_sink;
    Message m_incoming;

    std::mutex m_mutex;
    std::deque<Message> m_queue;
    bool m_drainPosted = false;
    bool m_paused = false;
};
