#include "Preferences.h"

#include "Alerts.h"
#include "LoginItem.h"
#include "Notifications.h"
#include "StoredAssignment.h"
#include "UserDefaults.h"

#include <QFuture>
#include <QTimer>

namespace {

namespace Key {
const QString notificationMode = QStringLiteral("notificationMode");
const QString advancedMode = QStringLiteral("advancedMode");
const QString alignWindowWidth = QStringLiteral("alignWindowWidth");
const QString logFontSize = QStringLiteral("logFontSize");
const QString logTextWrapping = QStringLiteral("logTextWrapping");
} // namespace Key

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
