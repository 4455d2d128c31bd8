/*
 * Shows notifications with at most one Notify call under way per identifier. post either sends at
 * once or leaves its content in m_waiting; the answer to a call stores the server's id and sends
 * what waited, as a replacement. requestPermission also learns whether the server reads markup, so
 * bodies posted before its answer go out unescaped.
 */
#include "FreedesktopNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPromise>

#include <memory>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

} // namespace

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    if (m_bus.isConnected())
        m_bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
            SLOT(onNotificationClosed(uint, uint)));
}

QFuture<bool> FreedesktopNotifications::requestPermission()
{
    if (!m_bus.isConnected())
        return QtFuture::makeReadyFuture(false);

    // QPromise cannot be copied, and it has to outlive this function until the reply comes, so the
    // slot shares ownership of it.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    const auto message
        = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(
        watcher, &QDBusPendingCallWatcher::finished, this, [this, promise](QDBusPendingCallWatcher *call) {
            call->deleteLater();
            const QDBusPendingReply<QStringList> reply = *call;
            // Any error (no server, ServiceUnknown, NameHasNoOwner, a timeout)
            // means nobody will show our notifications.
            const bool granted = !reply.isError();
            if (granted)
                m_bodyMarkup = reply.value().contains(QStringLiteral("body-markup"));
            // The result has to be added before finish, since a finished promise takes no more
            // results.
            promise->addResult(granted);
            promise->finish();
        });
    return promise->future();
}

void FreedesktopNotifications::post(const QString &identifier, const QString &title, const QString &subtitle)
{
    if (!m_bus.isConnected())
        return;
    // An entry means a call is unanswered, even when it holds no content. Of A, B and C posted
    // quickly, A is sent, B waits and C overwrites it, so B is never shown.
    const auto waiting = m_waiting.find(identifier);
    if (waiting != m_waiting.end()) {
        *waiting = Content { title, subtitle };
        return;
    }
    send(identifier, Content { title, subtitle });
}

void FreedesktopNotifications::send(const QString &identifier, const Content &content)
{
    // Marks the call as under way with nothing waiting yet.
    m_waiting.insert(identifier, std::nullopt);
    auto message = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    const QVariantMap hints { { QStringLiteral("sound-name"), QStringLiteral("message-new-instant") } };
    // The arguments are matched by position. An id of 0 asks for a new notification, and -1 leaves
    // the display time to the server.
    message << QStringLiteral("Orvane Launcher") << m_lastIds.value(identifier, 0u) << QString()
            << content.title << (m_bodyMarkup ? content.subtitle.toHtmlEscaped() : content.subtitle)
            << QStringList() << hints << -1;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(
        watcher, &QDBusPendingCallWatcher::finished, this, [this, identifier](QDBusPendingCallWatcher *call) {
            call->deleteLater();
            const QDBusPendingReply<uint> reply = *call;
            // A failed post is dropped: there is nobody to tell.
            if (!reply.isError())
                m_lastIds.insert(identifier, reply.value());
            // Taken out before sending, because send puts in a fresh mark for the new call;
            // removing it afterwards would let a third post overtake that call.
            const std::optional<Content> next = m_waiting.take(identifier);
            if (next)
                send(identifier, *next);
        });
}

// Forgets the id so that the next post under that identifier starts anew. An id not found here
// changes nothing.
void FreedesktopNotifications::onNotificationClosed(uint id, uint /*reason*/)
{
    for (auto it = m_lastIds.begin(); it != m_lastIds.end(); ++it) {
        if (it.value() == id) {
            // The loop must end here, as erasing invalidates the iterator.
            m_lastIds.erase(it);
            return;
        }
    }
}
