/*
 * Turns a raw message into a list of texts, or rejects the reply at the first check that fails and
 * returns nothing, so callers must not answer again in that case.
 */
#include "ScriptEnvelope.h"

#include "ProviderSite.h"
#include "ScriptMessage.h"
#include "ScriptReply.h"

#include <QJsonArray>

namespace ScriptEnvelope {

bool isProviderOrigin(const ScriptMessage &message, const QString &providerDomain)
{
    return message.mainFrame
        && ProviderSite::contains(message.frameUrl, providerDomain, ProviderSite::BareDomain::Excluded);
}

std::optional<QStringList> open(const ScriptMessage &message, const QString &handlerName,
    const QString &providerDomain, const ScriptReply &reply)
{
    if (message.handlerName != handlerName) {
        reply.reject(QStringLiteral("Invalid handler"));
        return std::nullopt;
    }
    if (!isProviderOrigin(message, providerDomain)) {
        reply.reject(QStringLiteral("Invalid origin"));
        return std::nullopt;
    }
    QStringList texts;
    const QJsonArray body = message.body.toArray();
    // Stops at the first element that is not a text, leaving the list shorter than the body:
    // ["GetUser", 5] gives 1 text against 2 elements and is rejected below. An empty array fails
    // too, having no method.
    for (const auto &element : body) {
        if (!element.isString())
            break;
        texts.append(element.toString());
    }
    if (!message.body.isArray() || texts.isEmpty() || texts.size() != body.size()) {
        reply.reject(QStringLiteral("Invalid data"));
        return std::nullopt;
    }
    return texts;
}

} // namespace ScriptEnvelope
