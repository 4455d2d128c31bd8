/*
 * The boundary between the RPC server and the service's logic. ServiceCore inherits it privately
 * and hands itself to RpcServer as this type, so the calls stay out of its public interface.
 */
#pragma once

#include "StreamOutbox.h"
#include "UnaryResponder.h"
#include "velmux.pb.h"

#include <memory>

// What the service does for each remote call. Every function runs on the
// service's event loop; an answer may be given later through the responder.
class ServiceRequests {
public:
    // Shared ownership lets a hub hold on to the outbox after the open call has returned.
    template<class Message> using Outbox = std::shared_ptr<StreamOutbox<Message>>;

    virtual ~ServiceRequests() = default;

    // Unary calls get a responder instead of returning a value. ServiceCore answers some before
    // returning, such as logout, and others from a callback, such as login.
    virtual void login(const LoginRequest &request, const UnaryResponder<Empty> &responder) = 0;
    virtual void logout(const Empty &request, const UnaryResponder<Empty> &responder) = 0;
    virtual void reloadNodes(const ReloadNodesRequest &request, const UnaryResponder<Empty> &responder) = 0;
    virtual void reloadTunnels(const Empty &request, const UnaryResponder<Empty> &responder) = 0;
    virtual void updateConfig(const ServiceConfig &request, const UnaryResponder<Empty> &responder) = 0;
    virtual void checkUpdate(const Empty &request, const UnaryResponder<SoftwareUpdate> &responder) = 0;
    virtual void confirmUpdate(const Empty &request, const UnaryResponder<Empty> &responder) = 0;
    virtual void updateTunnel(const TunnelUpdate &request, const UnaryResponder<TunnelUpdate> &responder) = 0;
    virtual void authTunnel(const TunnelAuthRequest &request, const UnaryResponder<Empty> &responder) = 0;
    virtual void clearLog(const Empty &request, const UnaryResponder<Empty> &responder) = 0;
    virtual void openCwd(const Empty &request, const UnaryResponder<Empty> &responder) = 0;
    virtual void shutdown(const Empty &request, const UnaryResponder<Empty> &responder) = 0;

    // Streams have no single answer, so they take an outbox: ServiceCore opens it with first
    // messages, and later broadcasts follow.
    virtual void openStateStream(const Outbox<StateUpdate> &outbox) = 0;
    virtual void openLogStream(const Outbox<Log> &outbox) = 0;
    virtual void openTunnelStream(const Outbox<TunnelUpdate> &outbox) = 0;
    virtual void openStatsStream(const Outbox<StatsUpdate> &outbox) = 0;
};
