/*
 * Answers the page's script calls by method name, the first element of the opened message; the
 * tunnel calls carry their JSON in the second. Window and lookup calls are answered on the spot.
 * Tunnel changes and authorisation parse the JSON into protobuf messages and go through the
 * launcher's runCommand, which gets the window's alerts and a callback that resolves the reply.
 */
#include "CreateTunnelHandler.h"

#include "LauncherModel.h"
#include "ProtoJson.h"
#include "RpcError.h"
#include "ScriptEnvelope.h"
#include "ScriptMessage.h"
#include "ScriptReply.h"

#include <QPointer>

#include <grpcpp/support/status_code_enum.h>

const QString CreateTunnelHandler::name = QStringLiteral("CreateTunnel");

CreateTunnelHandler::CreateTunnelHandler(LauncherModel &model, std::shared_ptr<Alerts> alerts,
    std::optional<QString> editTunnel, std::function<void()> closeAction, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_alerts(std::move(alerts))
    , m_editTunnel(std::move(editTunnel))
    , m_closeAction(std::move(closeAction))
{
}

void CreateTunnelHandler::receive(const ScriptMessage &message, const ScriptReply &reply)
{
    const auto body = ScriptEnvelope::open(message, name, m_model.providerDomain(), reply);
    if (!body)
        return;
    const QString &method = body->first();
    if (method == QLatin1String("CloseWindow")) {
        m_closeAction();
        reply.resolve();
    } else if (method == QLatin1String("GetEditTunnel")) {
        // An empty text tells the page that no tunnel is being edited.
        reply.resolve(m_editTunnel.value_or(QString()));
    } else if (method == QLatin1String("EditTunnel")) {
        sendTunnel(*body, true, reply);
    } else if (method == QLatin1String("CreateTunnel")) {
        sendTunnel(*body, false, reply);
    } else if (method == QLatin1String("AuthTunnel")) {
        authorise(*body, reply);
    } else if (method == QLatin1String("GetListening")) {
        reply.resolve(QStringLiteral("0[]"));
    } else if (method == QLatin1String("ReloadListening")) {
        reply.resolve();
    } else {
        reply.reject(QStringLiteral("Method not found"));
    }
}

void CreateTunnelHandler::sendTunnel(const QStringList &body, bool edit, const ScriptReply &reply)
{
    if (body.size() < 2) {
        reply.reject(QStringLiteral("Invalid data"));
        return;
    }
    TunnelUpdate update;
    // Parsed before the connection check, so malformed JSON is rejected even with no service to
    // send it to.
    const QString error = ProtoJson::fromJson(body[1], update.mutable_tunnel());
    if (!error.isEmpty()) {
        // The page keeps its form: the user can correct it.
        reply.reject(error);
        return;
    }
    update.set_action(edit ? TunnelUpdate::Edit : TunnelUpdate::Add);
    // Without a service there is nobody to tell; the page is done all the
    // same, as it would be after a call.
    if (!m_model.commands().rpc()) {
        m_closeAction();
        reply.resolve();
        return;
    }
    ServiceCommands &commands = m_model.commands();
    commands.runCommand(
        m_alerts, [&commands, update] { return commands.sendTunnelUpdate(update); },
        [handler = QPointer(this), reply] {
            // The window, and this handler with it, may be gone by the time the call finishes. The
            // guarded pointer then skips the close, while the captured copy of the reply is still
            // resolved.
            if (handler)
                handler->m_closeAction();
            reply.resolve();
        });
}

void CreateTunnelHandler::authorise(const QStringList &body, const ScriptReply &reply)
{
    if (body.size() < 2) {
        reply.reject(QStringLiteral("Invalid data"));
        return;
    }
    // Unlike in sendTunnel, this check comes before the JSON is parsed: without a connection even
    // malformed data resolves.
    if (!m_model.commands().rpc()) {
        reply.resolve();
        return;
    }
    ServiceCommands &commands = m_model.commands();
    commands.runCommand(
        m_alerts,
        [&commands, json = body[1]]() -> QFuture<void> {
            // Parsing inside the command turns a bad request into a failed future, so it takes the
            // same path as a refusal by the service instead of rejecting the reply as sendTunnel
            // does.
            TunnelAuthRequest request;
            const QString error = ProtoJson::fromJson(json, &request);
            if (!error.isEmpty())
                return QtFuture::makeExceptionalFuture(RpcError(grpc::StatusCode::INVALID_ARGUMENT, error));
            return commands.sendAuthTunnel(request);
        },
        [reply] { reply.resolve(); });
}
