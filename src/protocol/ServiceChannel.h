#pragma once

#include "RpcCall.h"
#include "velmux.grpc.pb.h"

#include <QObject>

#include <memory>
#include <unordered_map>
#include <vector>

// One gRPC channel to the service and every call running on it. Lives on the
// main thread; calls are handed in with submit() and complete there.
//
// gRPC's threads never touch a Qt object: they post to the application
// object, and the posted work checks through a QPointer that the channel
// still exists. Every grpc::ClientContext and the last reference to the
// grpc::Channel are destroyed on the main thread, because gRPC 1.51
// corrupts memory when they die on its callback threads. Tearing the channel
// down cancels and completes its calls at once; what gRPC still holds
// (calls, stub, channel) is kept by InFlightCalls::whenIdle and freed on the
// main thread after gRPC's last release, so the main thread never waits for
// gRPC. Both ends link gRPC's variant without TLS (grpc++_unsecure): they
// speak over a local socket with insecure credentials only.
class ServiceChannel : public QObject {
    Q_OBJECT

public:
    // Opens a channel to the socket. Fails at once on an unusable path.
    static std::shared_ptr<ServiceChannel> open(const QString &socketPath, QString *error);
    ~ServiceChannel() override;

    VelmuxService::Stub &stub() { return *m_stub; }
    std::shared_ptr<InFlightCalls> inFlight() const { return m_inFlight; }

    // Starts the call once the channel is ready (waiting at most a second),
    // or completes it with UNAVAILABLE. Completion is always asynchronous.
    void submit(std::unique_ptr<RpcCall> call);

    // Cancels every call and refuses new ones. Does not wait.
    void close();
    bool isClosed() const { return m_closed; }

    // A call's final outcome, delivered on the main thread.
    void finishCall(RpcCall *call, const grpc::Status &status);

private:
    ServiceChannel(std::shared_ptr<grpc::Channel> channel);

    void watchReadiness();
    void onReadiness(bool ready);
    void failLater(RpcCall *call, const grpc::Status &status);

    std::shared_ptr<grpc::Channel> m_channel;
    std::unique_ptr<VelmuxService::Stub> m_stub;
    std::shared_ptr<InFlightCalls> m_inFlight;
    std::unordered_map<RpcCall *, std::unique_ptr<RpcCall>> m_calls;
    std::vector<RpcCall *> m_waitingForReady;
    bool m_watching = false;
    bool m_closed = false;
};
