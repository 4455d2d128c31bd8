/*
 * Claims the desktop notification name on a named session bus connection, logs each Notify call
 * and hands out ids.
 */
#include "FakeNotificationServer.h"

namespace {
// Qt returns the existing connection for a name already in use, so two servers alive together in
// one process would share it.
const QString connectionName = QStringLiteral("fake-notification-server");
}

FakeNotificationServer::FakeNotificationServer(QStringList capabilities)
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName))
    , m_capabilities(std::move(capabilities))
{
    // The object is exported before the name is claimed, so a client that sees the service appear
    // can already call it.
    m_registered = m_bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                       QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
        && m_bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

FakeNotificationServer::~FakeNotificationServer()
{
    m_bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    m_bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    QDBusConnection::disconnectFromBus(connectionName);
}

void FakeNotificationServer::close(uint id)
{
    // Reason 2 means dismissed by the user.
    Q_EMIT NotificationClosed(id, 2);
}

QStringList FakeNotificationServer::GetCapabilities()
{
    return m_capabilities;
}

uint FakeNotificationServer::Notify(const QString &appName, uint replacesId, const QString &,
    const QString &summary, const QString &body, const QStringList &, const QVariantMap &hints, int timeout)
{
    m_calls.append({ appName, replacesId, summary, body, hints, timeout });
    // With m_nextId at 3, replacing 1 returns 1 and the next new notification gets 3.
    return replacesId != 0 ? replacesId : m_nextId++;
}
