#pragma once

#include "TunnelActions.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// The refresh button's states, one per tab view: idle, then reloading
// while the service works, then succeeded for one second (a failure goes
// straight back to idle).
// The command runs through runCommand, so without a connection the
// not-connected alert shows and the button returns to idle.
class TunnelReload : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(TunnelActions *actions READ actions WRITE setActions NOTIFY actionsChanged REQUIRED)
    Q_PROPERTY(bool reloading READ reloading NOTIFY stateChanged)
    Q_PROPERTY(bool reloadSucceeded READ reloadSucceeded NOTIFY stateChanged)

public:
    explicit TunnelReload(QObject *parent = nullptr);

    TunnelActions *actions() const { return m_actions; }
    void setActions(TunnelActions *actions);
    bool reloading() const { return m_reloading; }
    bool reloadSucceeded() const { return m_succeeded; }

    Q_INVOKABLE void start();

Q_SIGNALS:
    void actionsChanged();
    void stateChanged();

private:
    void setState(bool reloading, bool succeeded);

    QPointer<TunnelActions> m_actions;
    bool m_reloading = false;
    bool m_succeeded = false;
    QTimer m_successShown;
};
