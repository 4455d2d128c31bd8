#pragma once

#include "TunnelActions.h"

#include <QtQml/qqmlregistration.h>

class Alerts;
class Pasteboard;
class ServiceCommands;
class ViewState;

// The tunnel tab's actions in the launcher: commands run through the
// command runner (which tells the user of a failure), the delete question
// and the other alerts through the platform's alerts, the address through
// its clipboard, the create-tunnel window through the view state.
// Delete asks through Alerts::confirm (a warning with buttons, the first the
// default); copy goes through the Pasteboard facility; edit and create ask
// ViewState::openWindow("create-tunnel", value), which the application
// turns into its create-tunnel window (edit passes the tunnel's JSON record).
class ServiceTunnelActions : public TunnelActions {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of the launcher model.")

public:
    ServiceTunnelActions(ServiceCommands &commands, ViewState &view, Alerts &alerts, Pasteboard *pasteboard,
        QObject *parent = nullptr);

    void createTunnel() override;
    void editTunnel(TunnelModel *tunnel) override;
    void deleteTunnel(TunnelModel *tunnel) override;
    bool copyConnection(TunnelModel *tunnel) override;
    QFuture<bool> reloadTunnels() override;

private:
    // Alerts open in a step of their own, so the view's handler that asked
    // has returned first.
    void showAlertLater(const QString &title, const QString &message);

    ServiceCommands &m_commands;
    ViewState &m_view;
    Alerts &m_alerts;
    Pasteboard *m_pasteboard;
};
