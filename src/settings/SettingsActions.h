#pragma once

#include "ServiceCommands.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The settings tab's calls to the service, one per button, each with its
// own flag that stays set until the call is over (also while its error
// alert is open), so two different calls may overlap but no button starts
// its call twice. One per tab: the flags start cleared with the tab.
class SettingsActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ServiceCommands *commands READ commands WRITE setCommands NOTIFY commandsChanged REQUIRED)
    // A login or logout is running.
    Q_PROPERTY(bool pendingLogin READ pendingLogin NOTIFY pendingChanged)
    Q_PROPERTY(bool pendingRefresh READ pendingRefresh NOTIFY pendingChanged)
    Q_PROPERTY(bool checkingUpdate READ checkingUpdate NOTIFY pendingChanged)

public:
    using QObject::QObject;

    ServiceCommands *commands() const { return m_commands; }
    void setCommands(ServiceCommands *commands);
    bool pendingLogin() const { return m_pendingLogin; }
    bool pendingRefresh() const { return m_pendingRefresh; }
    bool checkingUpdate() const { return m_checkingUpdate; }

    // Sends the access key as typed, empty included: the service decides.
    Q_INVOKABLE void logIn(const QString &token);
    Q_INVOKABLE void logOut();
    Q_INVOKABLE void refreshNodes();
    Q_INVOKABLE void checkForUpdate();
    // Without a service there is no working directory to open, and nothing
    // to tell the user.
    Q_INVOKABLE void openWorkingDirectory();

Q_SIGNALS:
    void commandsChanged();
    void pendingChanged();

private:
    void run(bool SettingsActions::*pending, const std::function<QFuture<void>()> &operation);

    QPointer<ServiceCommands> m_commands;
    bool m_pendingLogin = false;
    bool m_pendingRefresh = false;
    bool m_checkingUpdate = false;
};
