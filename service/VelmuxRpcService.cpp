/*
 * Passes each gRPC call on to ServiceRequests through one of two templates, unary() or stream().
 * Both ask the CallRegistry to admit the call while still on the gRPC thread, then queue the real
 * work on the context object's event loop and return the reactor before any answer exists. Once
 * there, a failure found in MethodFailures under the method's name takes the place of the handler;
 * otherwise the handler runs and answers through the responder or outbox it is given. The RPC
 * overrides only choose the name, the message types and the handler.
 */
#include "VelmuxRpcService.h"

#include "ServiceLogging.h"
#include "StreamWriter.h"

namespace {

// One refusal for unary calls and streams alike. UNAVAILABLE tells a client that the service
// cannot be reached just now, not that its request was wrong.
const grpc::Status stoppingStatus(grpc::StatusCode::UNAVAILABLE, "The service is stopping");

} // namespace

VelmuxRpcService::VelmuxRpcService(
    QObject *context, ServiceRequests *requests, const MethodFailures *failures, CallRegistry *registry)
    : m_context(context)
    , m_requests(requests)
    , m_failures(failures)
    , m_registry(registry)
{
}

// Request and Reply are deduced from the messages and the handler together, so pairing an RPC with
// a handler of other types does not compile.
template<class Request, class Reply>
grpc::ServerUnaryReactor *VelmuxRpcService::unary(grpc::CallbackServerContext *context, const char *method,
    const Request *request, Reply *reply, Handler<Request, Reply> handler)
{
    // The default reactor belongs to the call's context, so it is not deleted here.
    grpc::ServerUnaryReactor *reactor = context->DefaultReactor();
    auto state = std::make_shared<UnaryCallState>(reactor);
    // Admission comes before queueing, so a call refused during a stop is answered right here and
    // does not depend on the event loop.
    if (!m_registry->admit(state)) {
        qCDebug(lcServiceRpc) << method << "refused: the service is stopping";
        state->finish(stoppingStatus);
        return reactor;
    }
    // Holds the shared call state and gRPC's reply message; the copy in the lambda keeps the state
    // alive after this function returns.
    UnaryResponder<Reply> responder(state, reply);
    // The lambda owns a copy of the request, so the handler does not depend on how long gRPC keeps
    // its own. method is captured as a bare pointer, which holds because the callers pass string
    // literals. If the context object is destroyed first, Qt drops the queued call.
    QMetaObject::invokeMethod(
        m_context,
        [this, method, handler, copy = *request, responder] {
            // Looked up when the call runs, not when it arrives, because the failures live on this
            // thread.
            if (const auto failure = m_failures->find(QString::fromLatin1(method))) {
                qCDebug(lcServiceRpc)
                    << method << "fails as imposed:" << QString::fromStdString(failure->error_message());
                responder.fail(*failure);
            } else {
                // The responder passed here goes away with the queued call; a handler that answers
                // later has to keep a copy.
                qCDebug(lcServiceRpc) << method;
                (m_requests->*handler)(copy, responder);
            }
        },
        Qt::QueuedConnection);
    return reactor;
}

template<class Message>
grpc::ServerWriteReactor<Message> *VelmuxRpcService::stream(const char *method, Opener<Message> opener)
{
    // gRPC uses the raw pointer until the stream is done, so nothing here deletes it. The registry
    // and the queued lambda hold the outbox, not the writer.
    auto *writer = new StreamWriter<Message>;
    auto outbox = writer->outbox();
    if (!m_registry->admit(outbox)) {
        qCDebug(lcServiceRpc) << method << "refused: the service is stopping";
        // gRPC still needs a reactor for a refused stream, so the writer is returned with its
        // outbox already closed.
        outbox->close(stoppingStatus);
        return writer;
    }
    QMetaObject::invokeMethod(
        m_context,
        [this, method, outbox, opener] {
            if (const auto failure = m_failures->find(QString::fromLatin1(method))) {
                qCDebug(lcServiceRpc)
                    << method << "fails as imposed:" << QString::fromStdString(failure->error_message());
                // The opener is skipped, so ServiceRequests does not learn of this stream.
                outbox->close(*failure);
            } else {
                // Openings have their own logging category; refusals and imposed failures of
                // streams stay in lcServiceRpc.
                qCDebug(lcServiceStreams) << method << "opened";
                (m_requests->*opener)(outbox);
            }
        },
        Qt::QueuedConnection);
    return writer;
}

// Here Request becomes LoginRequest and Reply becomes Empty. The string is both the log name and
// the key for the failure lookup.
grpc::ServerUnaryReactor *VelmuxRpcService::Login(
    grpc::CallbackServerContext *context, const LoginRequest *request, Empty *reply)
{
    return unary(context, "Login", request, reply, &ServiceRequests::login);
}

grpc::ServerUnaryReactor *VelmuxRpcService::Logout(
    grpc::CallbackServerContext *context, const Empty *request, Empty *reply)
{
    return unary(context, "Logout", request, reply, &ServiceRequests::logout);
}

grpc::ServerUnaryReactor *VelmuxRpcService::ReloadNodes(
    grpc::CallbackServerContext *context, const ReloadNodesRequest *request, Empty *reply)
{
    return unary(context, "ReloadNodes", request, reply, &ServiceRequests::reloadNodes);
}

grpc::ServerUnaryReactor *VelmuxRpcService::ReloadTunnels(
    grpc::CallbackServerContext *context, const Empty *request, Empty *reply)
{
    return unary(context, "ReloadTunnels", request, reply, &ServiceRequests::reloadTunnels);
}

grpc::ServerUnaryReactor *VelmuxRpcService::UpdateConfig(
    grpc::CallbackServerContext *context, const ServiceConfig *request, Empty *reply)
{
    return unary(context, "UpdateConfig", request, reply, &ServiceRequests::updateConfig);
}

grpc::ServerUnaryReactor *VelmuxRpcService::CheckUpdate(
    grpc::CallbackServerContext *context, const Empty *request, SoftwareUpdate *reply)
{
    return unary(context, "CheckUpdate", request, reply, &ServiceRequests::checkUpdate);
}

grpc::ServerUnaryReactor *VelmuxRpcService::ConfirmUpdate(
    grpc::CallbackServerContext *context, const Empty *request, Empty *reply)
{
    return unary(context, "ConfirmUpdate", request, reply, &ServiceRequests::confirmUpdate);
}

grpc::ServerUnaryReactor *VelmuxRpcService::UpdateTunnel(
    grpc::CallbackServerContext *context, const TunnelUpdate *request, TunnelUpdate *reply)
{
    return unary(context, "UpdateTunnel", request, reply, &ServiceRequests::updateTunnel);
}

grpc::ServerUnaryReactor *VelmuxRpcService::AuthTunnel(
    grpc::CallbackServerContext *context, const TunnelAuthRequest *request, Empty *reply)
{
    return unary(context, "AuthTunnel", request, reply, &ServiceRequests::authTunnel);
}

grpc::ServerUnaryReactor *VelmuxRpcService::ClearLog(
    grpc::CallbackServerContext *context, const Empty *request, Empty *reply)
{
    return unary(context, "ClearLog", request, reply, &ServiceRequests::clearLog);
}

// Failures are looked up as "OpenCWD", the RPC's spelling, not the handler's openCwd.
grpc::ServerUnaryReactor *VelmuxRpcService::OpenCWD(
    grpc::CallbackServerContext *context, const Empty *request, Empty *reply)
{
    return unary(context, "OpenCWD", request, reply, &ServiceRequests::openCwd);
}

// Takes the same queue as the other calls, so those queued earlier run first.
grpc::ServerUnaryReactor *VelmuxRpcService::Shutdown(
    grpc::CallbackServerContext *context, const Empty *request, Empty *reply)
{
    return unary(context, "Shutdown", request, reply, &ServiceRequests::shutdown);
}

// The request carries nothing and is not passed on, so the message type is named explicitly.
grpc::ServerWriteReactor<StateUpdate> *VelmuxRpcService::StreamUpdate(
    grpc::CallbackServerContext *, const Empty *)
{
    return stream<StateUpdate>("StreamUpdate", &ServiceRequests::openStateStream);
}

grpc::ServerWriteReactor<Log> *VelmuxRpcService::StreamLog(grpc::CallbackServerContext *, const Empty *)
{
    return stream<Log>("StreamLog", &ServiceRequests::openLogStream);
}

grpc::ServerWriteReactor<TunnelUpdate> *VelmuxRpcService::StreamTunnels(
    grpc::CallbackServerContext *, const Empty *)
{
    return stream<TunnelUpdate>("StreamTunnels", &ServiceRequests::openTunnelStream);
}

grpc::ServerWriteReactor<StatsUpdate> *VelmuxRpcService::StreamStats(
    grpc::CallbackServerContext *, const Empty *)
{
    return stream<StatsUpdate>("StreamStats", &ServiceRequests::openStatsStream);
}
