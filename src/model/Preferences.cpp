#include "Preferences.h"

#include "Alerts.h"
#include "LoginItem.h"
#include "Notifications.h"
#include "StoredAssignment.h"
#include "UserDefaults.h"

#include <QFuture>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

namespace Key {
const QString notificationMode = QStringLiteral("notificationMode");
const QString advancedMode = QStringLiteral("advancedMode");
const QString alignWindowWidth = QStringLiteral("alignWindowWidth");
const QString logFontSize = QStringLiteral("logFontSize");
const QString logTextWrapping = QStringLiteral("logTextWrapping");
const QString tunnelSortField = QStringLiteral("tunnelSortField");
const QString tunnelSortDescending = QStringLiteral("tunnelSortDescending");
const QString tunnelSortStarredFirst = QStringLiteral("tunnelSortStarredFirst");
const QString starredTunnelIDs = QStringLiteral("starredTunnelIDs");
} // namespace Key

// Reads a stored star: whole numbers that fit a tunnel id; anything else in
// the list is skipped.
std::optional<qint32> starredId(const QVariant &element)
{
    bool ok = false;
    const qint64 number = element.toString().trimmed().toLongLong(&ok);
    if (!ok || number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(number);
}

} // namespace

Preferences::Preferences(UserDefaults &defaults, LoginItem &loginItem, Notifications &notifications,
    Alerts &alerts, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_loginItem(loginItem)
    , m_notifications(notifications)
    , m_alerts(alerts)
{
    m_defaults.registerDefaults({
        { Key::notificationMode, 0 },
        { Key::advancedMode, false },
        { Key::alignWindowWidth, true },
        { Key::logFontSize, 12 },
        { Key::logTextWrapping, true },
        { Key::tunnelSortField, QStringLiteral("name") },
        { Key::tunnelSortDescending, false },
        { Key::tunnelSortStarredFirst, true },
        { Key::starredTunnelIDs, QVariantList() },
    });
    m_notificationMode = int(m_defaults.integerValue(Key::notificationMode));
    m_advancedMode = m_defaults.boolValue(Key::advancedMode);
    m_alignWindowWidth = m_defaults.boolValue(Key::alignWindowWidth);
    m_logFontSize = m_defaults.doubleValue(Key::logFontSize);
    m_logTextWrapping = m_defaults.boolValue(Key::logTextWrapping);
    m_launchAtLogin = m_loginItem.isEnabled();
    // Written back so the file always holds the mode in use; asks for
    // notification permission at every start unless notifications are off.
    setNotificationMode(m_notificationMode);
}

void Preferences::setNotificationMode(int mode)
{
    m_defaults.setValue(Key::notificationMode, mode);
    m_notificationMode = mode;
    Q_EMIT notificationModeChanged();
    if (mode != 1)
        requestNotificationPermission();
}

void Preferences::requestNotificationPermission()
{
    m_notifications.requestPermission().then(this, [this](bool granted) {
        if (granted)
            return;
        // The answer may be there at once (no session bus), inside the
        // constructor: the warning waits for a step of its own, once the
        // windows are up.
        QTimer::singleShot(0, this, [this] {
            m_alerts.warning(QStringLiteral("通知权限被禁用"),
                QStringLiteral("请到系统设置中打开 OrvaneLauncher 的通知权限\n"
                               "如果不想看到此提示请在启动器设置中将 \"隧道状态通知\" 设为 \"隐藏所有\""));
        });
    });
}

void Preferences::setLaunchAtLogin(bool enabled)
{
    applyLaunchAtLogin(enabled, true);
}

void Preferences::applyLaunchAtLogin(bool enabled, bool undoOnFailure)
{
    const bool previous = m_launchAtLogin;
    m_launchAtLogin = enabled;
    Q_EMIT launchAtLoginChanged();
    const QString error = m_loginItem.setEnabled(enabled);
    if (error.isEmpty())
        return;
    if (undoOnFailure) {
        applyLaunchAtLogin(previous, false);
    } else if (const bool actual = m_loginItem.isEnabled(); actual != m_launchAtLogin) {
        // The system refused the undo too: show what it really has rather
        // than trying again.
        m_launchAtLogin = actual;
        Q_EMIT launchAtLoginChanged();
    }
    QTimer::singleShot(0, this, [this, error] { m_alerts.warning(QStringLiteral("启动项设置失败"), error); });
}

void Preferences::setAdvancedMode(bool enabled)
{
    assignStored(this, m_defaults, Key::advancedMode, m_advancedMode, enabled, enabled,
        &Preferences::advancedModeChanged);
}

void Preferences::setAlignWindowWidth(bool enabled)
{
    assignStored(this, m_defaults, Key::alignWindowWidth, m_alignWindowWidth, enabled, enabled,
        &Preferences::alignWindowWidthChanged);
}

void Preferences::setLogFontSize(double size)
{
    assignStored(
        this, m_defaults, Key::logFontSize, m_logFontSize, size, size, &Preferences::logFontSizeChanged);
}

void Preferences::setLogTextWrapping(bool enabled)
{
    assignStored(this, m_defaults, Key::logTextWrapping, m_logTextWrapping, enabled, enabled,
        &Preferences::logTextWrappingChanged);
}

TunnelListStorage::Stored Preferences::storedTunnelListOptions() const
{
    Stored stored;
    stored.sortField
        = TunnelListOptions::fromRawValue<TunnelSortField>(m_defaults.stringValue(Key::tunnelSortField))
              .value_or(TunnelSortField::Name);
    stored.sortDescending = m_defaults.boolValue(Key::tunnelSortDescending);
    stored.starredFirst = m_defaults.boolValue(Key::tunnelSortStarredFirst);
    for (const QVariant &element : m_defaults.arrayValue(Key::starredTunnelIDs)) {
        if (const auto id = starredId(element))
            stored.starredIds.insert(*id);
    }
    return stored;
}

void Preferences::storeTunnelSortField(TunnelSortField field)
{
    m_defaults.setValue(Key::tunnelSortField, TunnelListOptions::rawValue(field));
}

void Preferences::storeTunnelSortDescending(bool descending)
{
    m_defaults.setValue(Key::tunnelSortDescending, descending);
}

void Preferences::storeTunnelSortStarredFirst(bool starredFirst)
{
    m_defaults.setValue(Key::tunnelSortStarredFirst, starredFirst);
}

void Preferences::storeStarredTunnelIDs(const QSet<qint32> &ids)
{
    QList<qint64> sorted(ids.cbegin(), ids.cend());
    std::sort(sorted.begin(), sorted.end());
    QVariantList stored;
    for (const qint64 id : sorted)
        stored.append(id);
    m_defaults.setValue(Key::starredTunnelIDs, stored);
}
