/*
 * Declares the callback service that gRPC calls and the two private templates its overrides share.
 * A unary override hands its messages and a Handler to unary(); a streaming one hands only an
 * Opener to stream(). The object borrows everything it works with, and its queued calls use it
 * later, so it and its collaborators have to outlive them.
 */
#pragma once

#include "CallRegistry.h"
#include "MethodFailures.h"
#include "ServiceRequests.h"
#include "velmux.grpc.pb.h"

#include <QPointer>

// The gRPC face of the service. gRPC calls these on its own threads; each
// call is registered, then handed to the service's event loop, so nothing
// here blocks a gRPC thread and all service state stays on one thread.
class VelmuxRpcService final : public VelmuxService::CallbackService {
public:
    // requests and failures live on context's thread.
    VelmuxRpcService(
        QObject *context, ServiceRequests *requests, const MethodFailures *failures, CallRegistry *registry);

    // The unary overrides return their reactor while the call is still open; the reply message is
    // filled in later, from the context's thread.
    grpc::ServerUnaryReactor *Login(
        grpc::CallbackServerContext *context, const LoginRequest *request, Empty *reply) override;
    grpc::ServerUnaryReactor *Logout(
        grpc::CallbackServerContext *context, const Empty *request, Empty *reply) override;
    grpc::ServerUnaryReactor *ReloadNodes(
        grpc::CallbackServerContext *context, const ReloadNodesRequest *request, Empty *reply) override;
    grpc::ServerUnaryReactor *ReloadTunnels(
        grpc::CallbackServerContext *context, const Empty *request, Empty *reply) override;
    grpc::ServerUnaryReactor *UpdateConfig(
        grpc::CallbackServerContext *context, const ServiceConfig *request, Empty *reply) override;
    grpc::ServerUnaryReactor *CheckUpdate(
        grpc::CallbackServerContext *context, const Empty *request, SoftwareUpdate *reply) override;
    grpc::ServerUnaryReactor *ConfirmUpdate(
        grpc::CallbackServerContext *context, const Empty *request, Empty *reply) override;
    grpc::ServerUnaryReactor *UpdateTunnel(
        grpc::CallbackServerContext *context, const TunnelUpdate *request, TunnelUpdate *reply) override;
    grpc::ServerUnaryReactor *AuthTunnel(
        grpc::CallbackServerContext *context, const TunnelAuthRequest *request, Empty *reply) override;
    grpc::ServerUnaryReactor *ClearLog(
        grpc::CallbackServerContext *context, const Empty *request, Empty *reply) override;
    grpc::ServerUnaryReactor *OpenCWD(
        grpc::CallbackServerContext *context, const Empty *request, Empty *reply) override;
    grpc::ServerUnaryReactor *Shutdown(
        grpc::CallbackServerContext *context, const Empty *request, Empty *reply) override;

    // The streaming overrides return a writer that stays open after the opener has run, until its
    // outbox is closed.
    grpc::ServerWriteReactor<StateUpdate> *StreamUpdate(
        grpc::CallbackServerContext *context, const Empty *request) override;
    grpc::ServerWriteReactor<Log> *StreamLog(
        grpc::CallbackServerContext *context, const Empty *request) override;
    grpc::ServerWriteReactor<TunnelUpdate> *StreamTunnels(
        grpc::CallbackServerContext *context, const Empty *request) override;
    grpc::ServerWriteReactor<StatsUpdate> *StreamStats(
        grpc::CallbackServerContext *context, const Empty *request) override;

private:
    // Handlers return void and answer through the responder, so they may finish the call after
    // they have returned.
    template<class Request, class Reply>
    using Handler = void (ServiceRequests::*)(const Request &, const UnaryResponder<Reply> &);
    // An opener gets no request, only the outbox to write into.
    template<class Message>
    using Opener = void (ServiceRequests::*)(const ServiceRequests::Outbox<Message> &);

    // Both templates are defined in the source file, so they can be used only from there.
    template<class Request, class Reply>
    grpc::ServerUnaryReactor *unary(grpc::CallbackServerContext *context, const char *method,
        const Request *request, Reply *reply, Handler<Request, Reply> handler);
    template<class Message>
    grpc::ServerWriteReactor<Message> *stream(const char *method, Opener<Message> opener);

    // Decides which thread the handlers run on. Not owned; the pointer clears itself when the
    // object is destroyed.
    QPointer<QObject> m_context;
    // Touched only inside the queued lambdas, like m_failures, so neither needs a lock for these
    // calls.
    ServiceRequests *m_requests;
    const MethodFailures *m_failures;
    // Unlike the other two, used directly on gRPC's threads, so admit() has to cope with several
    // calls at once.
    CallRegistry *m_registry;
};
