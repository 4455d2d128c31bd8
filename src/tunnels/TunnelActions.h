#pragma once

#include "TunnelModel.h"

#include <QFuture>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// What the tunnel tab asks of the rest of the launcher: the service's
// commands, alerts, the clipboard and the create-tunnel window. The model
// implements it; the views see only this.
class TunnelActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of the launcher model.")

public:
    using QObject::QObject;

    // Opens the create-tunnel window empty.
    Q_INVOKABLE virtual void createTunnel() = 0;
    // Opens the create-tunnel window with the tunnel's record; an alert when
    // the record cannot be written out.
    Q_INVOKABLE virtual void editTunnel(TunnelModel *tunnel) = 0;
    // Asks the user, then asks the service to delete the tunnel; the card
    // goes when the service reports the deletion.
    Q_INVOKABLE virtual void deleteTunnel(TunnelModel *tunnel) = 0;
    // Puts the tunnel's connection address on the clipboard. False, and
    // nothing touched, without an address; false with an alert when the
    // clipboard refuses it.
    Q_INVOKABLE virtual bool copyConnection(TunnelModel *tunnel) = 0;
    // Asks the service to send its tunnels again. True on success; a failure
    // has been told to the user when the future finishes.
    virtual QFuture<bool> reloadTunnels() = 0;
};
