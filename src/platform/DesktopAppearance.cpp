/*
 * Starts from the application palette, then lets the settings portal correct it. The constructor
 * subscribes to changes and asks for both current values without waiting. Replies and later
 * signals have their variants unwrapped and meet in apply, the one place that changes the two
 * flags after construction and emits changed.
 */
#include "DesktopAppearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QPalette>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString interfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString animationsKey = QStringLiteral("enable-animations");

bool paletteIsDark()
{
    // Lightness runs from 0 to 255, so 128 splits it in the middle: a window colour of lightness
    // 32 is dark, one of 239 is light.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

// The portal wraps values in one or two variant layers depending on its age.
QVariant unwrap(QVariant value)
{
    while (value.canConvert<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

DesktopAppearance::DesktopAppearance(QObject *parent)
    : QObject(parent)
    , m_dark(paletteIsDark())
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus the palette's answer and full motion stay for good.
    if (!bus.isConnected())
        return;
    // No sender name: with one, QtDBus asks the bus for its owner and waits
    // for the answer, on the way to the first frame. The path and interface
    // are the portal's alone.
    bus.connect(QString(), portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
        SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    // Asked after subscribing, so a change made between the two steps still arrives as a signal.
    // Until the answers come, the palette's value holds.
    read(appearanceGroup, colorSchemeKey);
    read(interfaceGroup, animationsKey);
}

void DesktopAppearance::read(const QString &group, const QString &key)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    call << group << key;
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, group, key] {
        // Deleted later because the watcher is still emitting the signal that runs this code.
        watcher->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *watcher;
        // An error, such as no portal on the bus or an unknown key, leaves the flag as it was and
        // emits nothing.
        if (!reply.isError())
            apply(group, key, unwrap(QVariant::fromValue(reply.value())));
    });
}

void DesktopAppearance::onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    apply(group, key, unwrap(value.variant()));
}

void DesktopAppearance::apply(const QString &group, const QString &key, const QVariant &value)
{
    if (group == appearanceGroup && key == colorSchemeKey) {
        // 1: prefers dark, 2: prefers light, 0: no preference.
        const uint scheme = value.toUInt();
        // 1 gives dark and 2 gives light whatever the palette says; 0 asks the palette again at
        // this moment. Another number, say 3, counts as light.
        m_dark = scheme == 1 || (scheme == 0 && paletteIsDark());
    } else if (group == interfaceGroup && key == animationsKey)
        m_reduceMotion = !value.toBool();
    else
        return;
    // Emitted for either known key, even when the value is the same as before; other settings
    // returned above without a signal.
    Q_EMIT changed();
}
