#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

class ServiceCommands;
class ServiceConfig;
class ServiceMirror;

// The settings the service keeps in its configuration. Each setter changes
// the mirrored configuration at once, then sends the whole of it; a failed
// call is not undone here: the service's next snapshot corrects it.
class ServiceSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of the launcher model.")
    Q_PROPERTY(bool bypassProxy READ bypassProxy WRITE setBypassProxy NOTIFY changed)
    Q_PROPERTY(bool autoUpdateCheck READ autoUpdateCheck WRITE setAutoUpdateCheck NOTIFY changed)
    Q_PROPERTY(QString frpcLogLevel READ frpcLogLevel WRITE setFrpcLogLevel NOTIFY changed)
    Q_PROPERTY(int frpcTrafficOpt READ frpcTrafficOpt WRITE setFrpcTrafficOpt NOTIFY changed)
    Q_PROPERTY(bool frpcForceTls READ frpcForceTls WRITE setFrpcForceTls NOTIFY changed)
    Q_PROPERTY(bool remoteManagement READ remoteManagement WRITE setRemoteManagement NOTIFY changed)
    Q_PROPERTY(bool remoteManagementPasswordSet READ remoteManagementPasswordSet NOTIFY changed)

public:
    ServiceSettings(ServiceMirror &mirror, ServiceCommands &commands, QObject *parent = nullptr);

    bool bypassProxy() const;
    void setBypassProxy(bool enabled);
    bool autoUpdateCheck() const;
    void setAutoUpdateCheck(bool enabled);
    QString frpcLogLevel() const;
    void setFrpcLogLevel(const QString &level);
    int frpcTrafficOpt() const;
    void setFrpcTrafficOpt(int value);
    bool frpcForceTls() const;
    void setFrpcForceTls(bool enabled);
    // On only while a password is set ("SET") and the switch is on.
    bool remoteManagement() const;
    void setRemoteManagement(bool enabled);
    // The service never sends a password back, only the marker "SET" once
    // one is set.
    bool remoteManagementPasswordSet() const;
    // Hands the password to the service as typed. It stays in the mirrored
    // configuration only until the service's next one replaces it. The
    // marker itself is refused (false, nothing sent): the service takes it
    // as "keep the current password".
    Q_INVOKABLE bool setRemoteManagementPassword(const QString &password);

Q_SIGNALS:
    // The mirrored configuration changed.
    void changed();

private:
    void editConfig(const std::function<void(ServiceConfig &)> &edit);

    ServiceMirror &m_mirror;
    ServiceCommands &m_commands;
};
