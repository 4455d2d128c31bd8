/*
 * Turns each service method into a call object that is handed to the shared channel. Unary methods
 * go through unary(), which copies the request into a UnaryCall and returns its future; streaming
 * ones go through stream(), which puts both handlers into a sink shared by the call and the
 * returned ReplyStream. Either way the call carries a starter function that invokes the stub
 * later, once the channel lets the call begin. The public methods only choose the message types
 * and the stub method.
 */
#include "VelmuxServiceAsyncClient.h"

#include "ServiceChannel.h"
#include "StreamCall.h"
#include "UnaryCall.h"

using Async = VelmuxService::Stub::async_interface;

std::optional<VelmuxServiceAsyncClient> VelmuxServiceAsyncClient::open(
    const QString &socketPath, QString *error)
{
    auto channel = ServiceChannel::open(socketPath, error);
    if (!channel)
        return std::nullopt;
    return VelmuxServiceAsyncClient(std::move(channel));
}

// Reached only from open(), after its null check, which is why the other methods use m_channel
// without testing it.
VelmuxServiceAsyncClient::VelmuxServiceAsyncClient(std::shared_ptr<ServiceChannel> channel)
    : m_channel(std::move(channel))
{
}

// Const because it changes the shared channel and not this object; every copy of the client is
// closed with it.
void VelmuxServiceAsyncClient::close() const
{
    m_channel->close();
}

template<class Request, class Reply, class Method>
QFuture<Reply> VelmuxServiceAsyncClient::unary(
    const Request &request, const CallOptions &options, Method method) const
{
    using Call = UnaryCall<Request, Reply>;
    // The starter captures a plain pointer on purpose. The channel owns its calls, so a shared_ptr
    // inside a call would make the channel keep itself alive for as long as that call exists.
    ServiceChannel *channel = m_channel.get();
    auto call = std::make_unique<Call>(channel, channel->inFlight(), request,
        [channel, method](
            grpc::ClientContext *context, const Request *req, Reply *reply, typename Call::Done done) {
            (channel->stub().async()->*method)(context, req, reply, std::move(done));
        });
    // The deadline is a fixed point in time, set before submit(), so waiting for the channel to
    // become ready uses it up too: with a timeout of 500 ms and 200 ms of waiting, 300 ms remain
    // for the call itself.
    if (options.timeout)
        call->context().set_deadline(std::chrono::system_clock::now() + *options.timeout);
    // Taken before submit(), because the call is moved away there and must not be touched
    // afterwards.
    auto future = call->future();
    channel->submit(std::move(call));
    return future;
}

// onEnd is moved from below; inside this template clang-tidy cannot tell.
template<class Message, class Method>
VelmuxServiceAsyncClient::Stream<Message> VelmuxServiceAsyncClient::stream(const Empty &request,
    MessageHandler<Message> onMessage,
    EndHandler onEnd, // NOLINT(performance-unnecessary-value-param)
    Method method) const
{
    // The handlers go into the sink before the call is submitted, so they are in place for the
    // first message and also for an ending without any message. The call and the ReplyStream each
    // hold a reference, so the sink survives whichever of them goes first.
    auto sink = std::make_shared<StreamSink<Message>>();
    sink->onMessage = std::move(onMessage);
    sink->onFinished = std::move(onEnd);
    ServiceChannel *channel = m_channel.get();
    auto call = std::make_unique<StreamCall<Message>>(
        channel, channel->inFlight(), request,
        [channel, method](
            grpc::ClientContext *context, const Empty *req, grpc::ClientReadReactor<Message> *reactor) {
            (channel->stub().async()->*method)(context, req, reactor);
        },
        sink);
    channel->submit(std::move(call));
    return std::make_unique<ReplyStream<Message>>(std::move(sink));
}

// The stub overloads each method (callback and reactor forms); these aliases
// pick the callback form for unary calls.
template<class Request, class Reply>
using UnaryMethod
    = void (Async::*)(grpc::ClientContext *, const Request *, Reply *, std::function<void(grpc::Status)>);
// The counterpart for streams: it picks the overload that takes a read reactor, which is the
// StreamCall itself.
template<class Message>
using StreamMethod
    = void (Async::*)(grpc::ClientContext *, const Empty *, grpc::ClientReadReactor<Message> *);

// The reply is an Empty, so a resolved future says only that the call ended with an OK status. Any
// other status, including UNAVAILABLE from a channel that did not become ready, fails the future
// with an RpcError.
QFuture<Empty> VelmuxServiceAsyncClient::login(const LoginRequest &request, const CallOptions &options) const
{
    return unary<LoginRequest, Empty>(request, options, UnaryMethod<LoginRequest, Empty>(&Async::Login));
}

QFuture<Empty> VelmuxServiceAsyncClient::logout(const Empty &request, const CallOptions &options) const
{
    return unary<Empty, Empty>(request, options, UnaryMethod<Empty, Empty>(&Async::Logout));
}

QFuture<Empty> VelmuxServiceAsyncClient::reloadNodes(
    const ReloadNodesRequest &request, const CallOptions &options) const
{
    return unary<ReloadNodesRequest, Empty>(
        request, options, UnaryMethod<ReloadNodesRequest, Empty>(&Async::ReloadNodes));
}

QFuture<Empty> VelmuxServiceAsyncClient::reloadTunnels(const Empty &request, const CallOptions &options) const
{
    return unary<Empty, Empty>(request, options, UnaryMethod<Empty, Empty>(&Async::ReloadTunnels));
}

QFuture<Empty> VelmuxServiceAsyncClient::updateConfig(
    const ServiceConfig &request, const CallOptions &options) const
{
    return unary<ServiceConfig, Empty>(
        request, options, UnaryMethod<ServiceConfig, Empty>(&Async::UpdateConfig));
}

QFuture<SoftwareUpdate> VelmuxServiceAsyncClient::checkUpdate(
    const Empty &request, const CallOptions &options) const
{
    return unary<Empty, SoftwareUpdate>(
        request, options, UnaryMethod<Empty, SoftwareUpdate>(&Async::CheckUpdate));
}

QFuture<Empty> VelmuxServiceAsyncClient::confirmUpdate(const Empty &request, const CallOptions &options) const
{
    return unary<Empty, Empty>(request, options, UnaryMethod<Empty, Empty>(&Async::ConfirmUpdate));
}

// Request and reply share a type here, but the call keeps its own copy of the request; the
// caller's object is not changed, and the service's answer is found only in the future.
QFuture<TunnelUpdate> VelmuxServiceAsyncClient::updateTunnel(
    const TunnelUpdate &request, const CallOptions &options) const
{
    return unary<TunnelUpdate, TunnelUpdate>(
        request, options, UnaryMethod<TunnelUpdate, TunnelUpdate>(&Async::UpdateTunnel));
}

QFuture<Empty> VelmuxServiceAsyncClient::authTunnel(
    const TunnelAuthRequest &request, const CallOptions &options) const
{
    return unary<TunnelAuthRequest, Empty>(
        request, options, UnaryMethod<TunnelAuthRequest, Empty>(&Async::AuthTunnel));
}

QFuture<Empty> VelmuxServiceAsyncClient::clearLog(const Empty &request, const CallOptions &options) const
{
    return unary<Empty, Empty>(request, options, UnaryMethod<Empty, Empty>(&Async::ClearLog));
}

QFuture<Empty> VelmuxServiceAsyncClient::openCWD(const Empty &request, const CallOptions &options) const
{
    return unary<Empty, Empty>(request, options, UnaryMethod<Empty, Empty>(&Async::OpenCWD));
}

// A timeout in the options bounds how long the future can stay pending on gRPC; without one, no
// deadline is set.
QFuture<Empty> VelmuxServiceAsyncClient::shutdown(const Empty &request, const CallOptions &options) const
{
    return unary<Empty, Empty>(request, options, UnaryMethod<Empty, Empty>(&Async::Shutdown));
}

// Streams take no CallOptions and so get no deadline: they run until the service ends them, they
// fail, or they are cancelled. onEnd then receives nullopt for an OK status and an RpcError
// otherwise.
VelmuxServiceAsyncClient::Stream<StateUpdate> VelmuxServiceAsyncClient::streamUpdate(
    const Empty &request, MessageHandler<StateUpdate> onMessage, EndHandler onEnd) const
{
    return stream<StateUpdate>(
        request, std::move(onMessage), std::move(onEnd), StreamMethod<StateUpdate>(&Async::StreamUpdate));
}

VelmuxServiceAsyncClient::Stream<Log> VelmuxServiceAsyncClient::streamLog(
    const Empty &request, MessageHandler<Log> onMessage, EndHandler onEnd) const
{
    return stream<Log>(request, std::move(onMessage), std::move(onEnd), StreamMethod<Log>(&Async::StreamLog));
}

VelmuxServiceAsyncClient::Stream<TunnelUpdate> VelmuxServiceAsyncClient::streamTunnels(
    const Empty &request, MessageHandler<TunnelUpdate> onMessage, EndHandler onEnd) const
{
    return stream<TunnelUpdate>(
        request, std::move(onMessage), std::move(onEnd), StreamMethod<TunnelUpdate>(&Async::StreamTunnels));
}

VelmuxServiceAsyncClient::Stream<StatsUpdate> VelmuxServiceAsyncClient::streamStats(
    const Empty &request, MessageHandler<StatsUpdate> onMessage, EndHandler onEnd) const
{
    return stream<StatsUpdate>(
        request, std::move(onMessage), std::move(onEnd), StreamMethod<StatsUpdate>(&Async::StreamStats));
}
