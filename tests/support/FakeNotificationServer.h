/*
 * Lets a test play the notification daemon: D-Bus calls arrive at the exported slots, calls()
 * shows what came in, and close() signals back to clients. Slots are delivered through this
 * object's thread, so its event loop must run.
 */
#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// org.freedesktop.Notifications on its own bus connection, recording every
// Notify call. Numbers notifications from 1 like real servers do.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Call {
        QString appName;
        uint replacesId = 0;
        QString summary;
        QString body;
        QVariantMap hints;
        int timeout = 0;
    };

    explicit FakeNotificationServer(QStringList capabilities = { QStringLiteral("body") });
    ~FakeNotificationServer() override;

    // False if either the object or the name could not be registered, for instance when another
    // daemon owns the name.
    bool isRegistered() const { return m_registered; }
    const QList<Call> &calls() const { return m_calls; }
    void close(uint id);

public Q_SLOTS:
    QStringList GetCapabilities();
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
        const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout);

Q_SIGNALS:
    void NotificationClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    QStringList m_capabilities;
    QList<Call> m_calls;
    // Starts at 1 because a replacesId of 0 means that nothing is replaced.
    uint m_nextId = 1;
    bool m_registered = false;
};
