#pragma once

#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QUrl>

#include <functional>

class ScriptMessageHandler;

// What a page's script handlers talk to over the web channel. The page's
// shim posts (document token, request id, handler name, body); the bridge
// hands the message to the handler registered under that name, with the URL
// the engine has committed for the page, and sends the answer back tagged
// with the same token and id. A document that has navigated away has a new
// token, so answers meant for its predecessor never reach it.
//
// Everything public here is reachable by the shim: keep it to this pair.
class ScriptBridge : public QObject {
    Q_OBJECT

public:
    // pageUrl reads the engine's committed main-frame URL.
    explicit ScriptBridge(std::function<QUrl()> pageUrl, QObject *parent = nullptr);

    // The handler stays the caller's; it must outlive the bridge.
    void addHandler(const QString &name, ScriptMessageHandler *handler);

    // Only main frames reach the channel (the engine drops the rest, and the
    // shim answers sub-frames itself).
    Q_INVOKABLE void postMessage(
        const QString &document, int request, const QString &handler, const QJsonValue &body);

Q_SIGNALS:
    // ok with the value (null: nothing), or not ok with the error text. A
    // QVariant: the channel turns it into the script value it holds, while a
    // QJsonValue argument reached the page as an empty array.
    void replied(const QString &document, int request, bool ok, const QVariant &value);

private:
    std::function<QUrl()> m_pageUrl;
    QHash<QString, ScriptMessageHandler *> m_handlers;
};
