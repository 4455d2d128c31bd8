#pragma once

#include "Notifications.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>

#include <optional>

// Notifications through org.freedesktop.Notifications. Permission means a
// notification server answers on the bus. Every call is asynchronous, so a
// slow or hung server never stalls the launcher.
class FreedesktopNotifications : public QObject, public Notifications {
    Q_OBJECT

public:
    explicit FreedesktopNotifications(QDBusConnection bus, QObject *parent = nullptr);

    QFuture<bool> requestPermission() override;
    void post(const QString &identifier, const QString &title, const QString &subtitle) override;

private Q_SLOTS:
    void onNotificationClosed(uint id, uint reason);

private:
    struct Content {
        QString title;
        QString subtitle;
    };
    void send(const QString &identifier, const Content &content);

    QDBusConnection m_bus;
    // The server's id of the last notification shown per identifier, passed
    // as replaces_id so a newer one takes its place.
    QHash<QString, uint> m_lastIds;
    // While a Notify for an identifier is unanswered its id is not known yet;
    // the newest content posted meanwhile waits here and is sent as the
    // replacement once the answer arrives.
    QHash<QString, std::optional<Content>> m_waiting;
    // Servers with body markup would read '<' and '&' in tunnel texts as
    // markup; escape them there so the text shows as sent.
    bool m_bodyMarkup = false;
};
