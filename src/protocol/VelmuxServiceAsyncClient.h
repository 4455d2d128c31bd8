#pragma once

#include "ReplyStream.h"
#include "RpcError.h"
#include "velmux.pb.h"

#include <QFuture>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class ServiceChannel;

// Per-call options. Only Shutdown is ever sent with a time limit.
struct CallOptions {
    std::optional<std::chrono::milliseconds> timeout;
};

// The launcher's client of VelmuxService: one asynchronous operation per
// method. A cheap value: copies share one channel. Use it on the main thread
// only; replies, stream messages and endings are delivered there.
class VelmuxServiceAsyncClient {
public:
    // Opens a channel to the service socket. Returns nothing, with *error set,
    // when the path cannot be used.
    static std::optional<VelmuxServiceAsyncClient> open(const QString &socketPath, QString *error);

    template<class Message> using Stream = std::unique_ptr<ReplyStream<Message>>;
    template<class Message> using MessageHandler = std::function<void(const Message &)>;
    using EndHandler = std::function<void(const std::optional<RpcError> &)>;

    QFuture<Empty> login(const LoginRequest &request, const CallOptions &options = {}) const;
    QFuture<Empty> logout(const Empty &request, const CallOptions &options = {}) const;
    QFuture<Empty> reloadNodes(const ReloadNodesRequest &request, const CallOptions &options = {}) const;
    QFuture<Empty> reloadTunnels(const Empty &request, const CallOptions &options = {}) const;
    QFuture<Empty> updateConfig(const ServiceConfig &request, const CallOptions &options = {}) const;
    QFuture<SoftwareUpdate> checkUpdate(const Empty &request, const CallOptions &options = {}) const;
    QFuture<Empty> confirmUpdate(const Empty &request, const CallOptions &options = {}) const;
    QFuture<TunnelUpdate> updateTunnel(const TunnelUpdate &request, const CallOptions &options = {}) const;
    QFuture<Empty> authTunnel(const TunnelAuthRequest &request, const CallOptions &options = {}) const;
    QFuture<Empty> clearLog(const Empty &request, const CallOptions &options = {}) const;
    QFuture<Empty> openCWD(const Empty &request, const CallOptions &options = {}) const;
    QFuture<Empty> shutdown(const Empty &request, const CallOptions &options = {}) const;

    Stream<StateUpdate> streamUpdate(
        const Empty &request, MessageHandler<StateUpdate> onMessage, EndHandler onEnd) const;
    Stream<Log> streamLog(const Empty &request, MessageHandler<Log> onMessage, EndHandler onEnd) const;
    Stream<TunnelUpdate> streamTunnels(
        const Empty &request, MessageHandler<TunnelUpdate> onMessage, EndHandler onEnd) const;
    Stream<StatsUpdate> streamStats(
        const Empty &request, MessageHandler<StatsUpdate> onMessage, EndHandler onEnd) const;

    // Cancels every call on the channel and refuses new ones; does not wait.
    void close() const;

private:
    explicit VelmuxServiceAsyncClient(std::shared_ptr<ServiceChannel> channel);

    template<class Request, class Reply, class Method>
    QFuture<Reply> unary(const Request &request, const CallOptions &options, Method method) const;
    template<class Message, class Method>
    Stream<Message> stream(
        const Empty &request, MessageHandler<Message> onMessage, EndHandler onEnd, Method method) const;

    std::shared_ptr<ServiceChannel> m_channel;
};
