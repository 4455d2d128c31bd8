#pragma once

#include "ScriptMessageHandler.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class Alerts;
class LauncherModel;

// The create-tunnel page's way back ("CreateTunnel"): it hands the launcher
// a new or edited tunnel for the service, authorises a tunnel, and closes its
// window. Replies to service calls wait until the call, and any error alert
// over the window, has finished.
// The window then closes, after the alert when the service refused, and at
// once, without an alert, when there is no connection. Tunnel JSON the page
// gets wrong is refused with the window open; authorising never closes it.
class CreateTunnelHandler : public QObject, public ScriptMessageHandler {
    Q_OBJECT

public:
    static const QString name;

    // editTunnel: the Tunnel JSON the window edits, nothing when it creates.
    // alerts: the window's own, for the command errors. closeAction closes
    // the window.
    CreateTunnelHandler(LauncherModel &model, std::shared_ptr<Alerts> alerts,
        std::optional<QString> editTunnel, std::function<void()> closeAction, QObject *parent = nullptr);

    void receive(const ScriptMessage &message, const ScriptReply &reply) override;

private:
    void sendTunnel(const QStringList &body, bool edit, const ScriptReply &reply);
    void authorise(const QStringList &body, const ScriptReply &reply);

    LauncherModel &m_model;
    std::shared_ptr<Alerts> m_alerts;
    std::optional<QString> m_editTunnel;
    std::function<void()> m_closeAction;
};
