/*
 * Turns gRPC's connectivity notifications into one callback on the main thread. Each wait is a
 * heap-allocated Watch whose address serves as the completion queue tag: arm() hands it to gRPC,
 * run() gets it back on the watcher thread and either arms it again or passes it to finish(),
 * which ends its life.
 */
#include "ChannelReadiness.h"

#include <QCoreApplication>

struct ChannelReadiness::Watch {
    std::shared_ptr<grpc::Channel> channel;
    std::chrono::system_clock::time_point deadline;
    QPointer<QObject> context;
    std::function<void(bool)> done;
};

ChannelReadiness &ChannelReadiness::instance()
{
    // Deliberately never destroyed: the thread may be waiting inside gRPC
    // while the process exits.
    static auto *readiness = new ChannelReadiness;
    return *readiness;
}

// The queue is declared before the thread, so it exists by the time run() uses it.
ChannelReadiness::ChannelReadiness()
    : m_thread([this] { run(); })
{
}

void ChannelReadiness::waitForReady(std::shared_ptr<grpc::Channel> channel, std::chrono::milliseconds limit,
    QPointer<QObject> context, std::function<void(bool)> done)
{
    // Passing true also starts connecting an idle channel. The state is read before the channel is
    // moved into the watch.
    const auto state = channel->GetState(true);
    auto *watch = new Watch { std::move(channel), std::chrono::system_clock::now() + limit,
        std::move(context), std::move(done) };
    if (state == GRPC_CHANNEL_READY || state == GRPC_CHANNEL_TRANSIENT_FAILURE
        || state == GRPC_CHANNEL_SHUTDOWN) {
        finish(watch, state == GRPC_CHANNEL_READY);
        return;
    }
    arm(watch, state);
}

void ChannelReadiness::arm(Watch *watch, grpc_connectivity_state seen)
{
    // If the state has already moved on from the one seen, gRPC notifies at once, so no change is
    // lost in between. The deadline is absolute: a 1000 ms limit re-armed after 300 ms leaves 700.
    watch->channel->NotifyOnStateChange(seen, watch->deadline, &m_queue, watch);
}

void ChannelReadiness::run()
{
    void *tag = nullptr;
    bool changed = false;
    while (m_queue.Next(&tag, &changed)) {
        auto *watch = static_cast<Watch *>(tag);
        if (!changed) {
            finish(watch, false); // the limit passed
            continue;
        }
        const auto state = watch->channel->GetState(true);
        if (state == GRPC_CHANNEL_READY)
            finish(watch, true);
        else if (state == GRPC_CHANNEL_TRANSIENT_FAILURE || state == GRPC_CHANNEL_SHUTDOWN)
            finish(watch, false);
        else
            arm(watch, state);
    }
}

void ChannelReadiness::finish(Watch *watch, bool ready)
{
    // Queued even when called on the main thread, so done never runs inside waitForReady().
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [watch, ready] {
            // Frees the watch whether or not the context still exists.
            const std::unique_ptr<Watch> owned(watch);
            if (owned->context)
                owned->done(ready);
        },
        Qt::QueuedConnection);
}
