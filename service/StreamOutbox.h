#pragma once

#include "CallRegistry.h"
#include "ServiceLogging.h"

#include <grpcpp/support/server_callback.h>

#include <deque>
#include <mutex>
#include <optional>

// The queue of one client's server stream. The service pushes on its event
// loop; gRPC writes one message at a time and asks for the next on its own
// threads. The queue is bounded: a client that falls this far behind is
// dropped with RESOURCE_EXHAUSTED rather than letting memory grow without end.
//
// Only the thread that claims "writing" (or "finished") under the lock calls
// into the reactor, so the reactor cannot be finished, and deleted by gRPC,
// while another thread is about to start a write on it.
template<class Message> class StreamOutbox final : public OpenCall {
public:
    static constexpr std::size_t maxQueued = 8192;

    explicit StreamOutbox(grpc::ServerWriteReactor<Message> *reactor)
        : m_reactor(reactor)
    {
    }

    // Messages queue up but are not written until release(): lets tests hold
    // back the first message of a stream.
    void hold()
    {
        std::lock_guard lock(m_mutex);
        m_held = true;
    }

    void release()
    {
        std::unique_lock lock(m_mutex);
        m_held = false;
        writeNext(lock);
    }

    void push(const Message &message)
    {
        std::unique_lock lock(m_mutex);
        if (m_finishing)
            return;
        if (m_queue.size() >= maxQueued) {
            qCWarning(lcServiceStreams) << "Dropping a client that fell" << maxQueued << "messages behind";
            m_queue.clear();
            m_finishing = grpc::Status(
                grpc::StatusCode::RESOURCE_EXHAUSTED, "The client fell too far behind this stream");
        } else {
            m_queue.push_back(message);
        }
        writeNext(lock);
    }

    // Ends the stream once what is queued has been written.
    void end(const grpc::Status &status)
    {
        std::unique_lock lock(m_mutex);
        if (!m_finishing)
            m_finishing = status;
        writeNext(lock);
    }

    // Ends the stream at once, dropping what is queued.
    void close(const grpc::Status &status) override
    {
        std::unique_lock lock(m_mutex);
        m_queue.clear();
        if (!m_finishing)
            m_finishing = status;
        writeNext(lock);
    }

    bool isOpen() const
    {
        std::lock_guard lock(m_mutex);
        return !m_finishing;
    }

    // gRPC side.
    void writeDone(bool ok)
    {
        std::unique_lock lock(m_mutex);
        m_writing = false;
        if (!ok) {
            m_queue.clear();
            if (!m_finishing)
                m_finishing = grpc::Status::CANCELLED;
        }
        writeNext(lock);
    }

    void cancelled() { close(grpc::Status::CANCELLED); }

private:
    void writeNext(std::unique_lock<std::mutex> &lock)
    {
        if (m_writing || m_finished)
            return;
        if (!m_queue.empty() && !m_held) {
            m_current = std::move(m_queue.front());
            m_queue.pop_front();
            m_writing = true;
            // Let gRPC coalesce frames while more is waiting: a big gain when
            // a log backlog or a burst of lines goes out.
            grpc::WriteOptions options;
            if (!m_queue.empty())
                options.set_buffer_hint();
            lock.unlock();
            m_reactor->StartWrite(&m_current, options);
            return;
        }
        if (m_finishing && (m_queue.empty() || m_held)) {
            m_finished = true;
            const grpc::Status status = *m_finishing;
            lock.unlock();
            m_reactor->Finish(status);
        }
    }

    mutable std::mutex m_mutex;
    grpc::ServerWriteReactor<Message> *m_reactor;
    std::deque<Message> m_queue;
    Message m_current;
    std::optional<grpc::Status> m_finishing;
    bool m_writing = false;
    bool m_finished = false;
    bool m_held = false;
};
