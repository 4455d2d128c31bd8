#pragma once

#include <grpcpp/channel.h>
#include <grpcpp/completion_queue.h>

#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

// Waits, without blocking anyone, for a channel to become ready. gRPC would
// let a call to a socket that accepts but never answers hang for the full
// 20-second connect timeout; calls wait here for at most a second instead.
//
// One watcher thread serves the whole process and lives as long as it does.
class ChannelReadiness {
public:
    static ChannelReadiness &instance();

    // Calls done(true) once the channel is ready, done(false) when it fails
    // or the limit passes first. done runs on the main thread, and only while
    // context still exists. The channel reference is released there too.
    void waitForReady(std::shared_ptr<grpc::Channel> channel, std::chrono::milliseconds limit,
        QPointer<QObject> context, std::function<void(bool ready)> done);

private:
    struct Watch;

    ChannelReadiness();
    void run();
    void arm(Watch *watch, grpc_connectivity_state seen);
    static void finish(Watch *watch, bool ready);

    grpc::CompletionQueue m_queue;
    std::thread m_thread;
};
