/*
 * Answers each script message within the call itself: the envelope checks run first, then the
 * method name picks a branch that reads the model and settles the reply. Plain values resolve
 * directly, while protobuf messages go through a JSON conversion whose failure becomes the page's
 * error.
 */
#include "OrvaneLauncherHandler.h"

#include "LauncherModel.h"
#include "NodeModel.h"
#include "ProtoJson.h"
#include "ScriptEnvelope.h"
#include "ScriptMessage.h"
#include "ScriptReply.h"

namespace {

// A message that cannot be converted rejects with the converter's error text, so the page gets an
// answer either way.
void replyJson(const google::protobuf::Message &message, const ScriptReply &reply)
{
    QString error;
    if (const auto json = ProtoJson::tryToJson(message, &error))
        reply.resolve(*json);
    else
        reply.reject(error);
}

} // namespace

const QString OrvaneLauncherHandler::name = QStringLiteral("OrvaneLauncher");

OrvaneLauncherHandler::OrvaneLauncherHandler(LauncherModel &model, QObject *parent)
    : QObject(parent)
    , m_model(model)
{
}

void OrvaneLauncherHandler::receive(const ScriptMessage &message, const ScriptReply &reply)
{
    // On failure the envelope has already rejected the reply, hence the bare return below. On
    // success the list holds at least the method name, so first() is valid; further texts are
    // ignored here.
    const auto body = ScriptEnvelope::open(message, name, m_model.providerDomain(), reply);
    if (!body)
        return;
    const QString &method = body->first();
    const ServiceMirror &service = m_model.service();
    if (method == QLatin1String("GetLauncherVersion")) {
        const QString version = m_model.launcherVersion();
        // An unknown launcher version is sent as the empty reply, not as an empty text; the
        // service versions below go out as texts even when empty.
        reply.resolve(version.isEmpty() ? QVariant() : QVariant(version));
    } else if (method == QLatin1String("GetServiceVersion")) {
        reply.resolve(QString::fromStdString(service.update().service_version()));
    } else if (method == QLatin1String("GetFrpcVersion")) {
        reply.resolve(QString::fromStdString(service.update().frpc_version()));
    } else if (method == QLatin1String("GetUser")) {
        replyJson(service.user(), reply);
    } else if (method == QLatin1String("GetNodes")) {
        // The nodes are gathered into a fresh NodeList, keyed as in the model, because the model
        // holds them as separate objects.
        NodeList list;
        auto &nodes = *list.mutable_nodes();
        for (auto it = service.nodes().nodes().cbegin(); it != service.nodes().nodes().cend(); ++it)
            nodes[it.key()] = it.value()->proto();
        replyJson(list, reply);
    } else if (method == QLatin1String("GetNotifications")) {
        replyJson(service.notifications(), reply);
    } else if (method == QLatin1String("GetAdvancedMode")) {
        reply.resolve(m_model.preferences().advancedMode());
    } else {
        reply.reject(QStringLiteral("Method not found"));
    }
}
