/*
 * Routes a posted message to its handler by name and turns the handler's answer into the replied
 * signal, tagged with the document and request it belongs to.
 */
#include "ScriptBridge.h"

#include "ScriptMessage.h"
#include "ScriptMessageHandler.h"
#include "ScriptReply.h"

#include <QPointer>

ScriptBridge::ScriptBridge(std::function<QUrl()> pageUrl, QObject *parent)
    : QObject(parent)
    , m_pageUrl(std::move(pageUrl))
{
}

void ScriptBridge::addHandler(const QString &name, ScriptMessageHandler *handler)
{
    m_handlers.insert(name, handler);
}

void ScriptBridge::postMessage(
    const QString &document, int request, const QString &handler, const QJsonValue &body)
{
    // The reply may outlive the bridge when a handler answers later; the QPointer then makes that
    // answer a no-op.
    const ScriptReply reply([bridge = QPointer(this), document, request](bool ok, const QVariant &value) {
        if (bridge)
            Q_EMIT bridge->replied(document, request, ok, value);
    });
    ScriptMessageHandler *target = m_handlers.value(handler);
    if (!target) {
        reply.reject(QStringLiteral("Invalid handler"));
        return;
    }
    // The URL is read for each message, so it follows the page's navigation.
    target->receive(ScriptMessage { handler, true, m_pageUrl(), body }, reply);
}
