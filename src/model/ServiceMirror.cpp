#include "ServiceMirror.h"

void ServiceMirror::setConnected(bool connected)
{
    if (m_connected == connected)
        return;
    m_connected = connected;
    Q_EMIT connectedChanged();
}

void ServiceMirror::setConnectionError(bool error)
{
    if (m_connectionError == error)
        return;
    m_connectionError = error;
    Q_EMIT connectionErrorChanged();
}

void ServiceMirror::setBundledComponentCheckState(BundledComponentCheckState state)
{
    m_bundledComponentCheckState = state;
}

void ServiceMirror::setUser(const User &user)
{
    m_user = user;
    Q_EMIT userChanged();
}

void ServiceMirror::setNotifications(const NotificationList &notifications)
{
    m_notifications = notifications;
    Q_EMIT notificationsChanged();
}

void ServiceMirror::setConfig(const ServiceConfig &config)
{
    m_config = config;
    Q_EMIT configChanged();
}

void ServiceMirror::setUpdate(const SoftwareUpdate &update)
{
    m_update = update;
    Q_EMIT updateChanged();
}

void ServiceMirror::reset()
{
    setUser(User());
    setConfig(ServiceConfig());
    setUpdate(SoftwareUpdate());
    setNotifications(NotificationList());
    m_nodes.clear();
}
