/*
 * Stores what the connection reports and raises the matching change signal. The two flags go
 * through assignChanged, the protocol messages, which cannot be compared, through assignAnnounced.
 */
#include "ServiceMirror.h"

#include "Assignment.h"

void ServiceMirror::setConnected(bool connected)
{
    assignChanged(this, m_connected, connected, &ServiceMirror::connectedChanged);
}

void ServiceMirror::setConnectionError(bool error)
{
    assignChanged(this, m_connectionError, error, &ServiceMirror::connectionErrorChanged);
}

// No signal goes with this value, so a reader has to ask for it.
void ServiceMirror::setBundledComponentCheckState(BundledComponentCheckState state)
{
    m_bundledComponentCheckState = state;
}

void ServiceMirror::setUser(const User &user)
{
    assignAnnounced(this, m_user, user, &ServiceMirror::userChanged);
}

void ServiceMirror::setNotifications(const NotificationList &notifications)
{
    assignAnnounced(this, m_notifications, notifications, &ServiceMirror::notificationsChanged);
}

void ServiceMirror::setConfig(const ServiceConfig &config)
{
    assignAnnounced(this, m_config, config, &ServiceMirror::configChanged);
}

void ServiceMirror::setUpdate(const SoftwareUpdate &update)
{
    assignAnnounced(this, m_update, update, &ServiceMirror::updateChanged);
}
// Goes through the setters so that views hear of the emptied values. The connection flags and the
// component check state stay as they are.
void ServiceMirror::reset()
{
    setUser(User());
    setConfig(ServiceConfig());
    setUpdate(SoftwareUpdate());
    setNotifications(NotificationList());
    m_nodes.clear();
}
