#pragma once

#include "TunnelListStorage.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class Alerts;
class LoginItem;
class Notifications;
class UserDefaults;

// The launcher's own settings: the ones it stores (notification mode,
// advanced mode, width alignment, the log's font size and wrapping) and the
// two the system keeps (the service's login item, notification permission).
// Each setter stores the value before announcing it. It also stores the
// tunnel list's sort and stars, which the list holds and changes while the
// launcher runs (TunnelListStorage), so every stored key is registered and
// read here. Main thread only.
class Preferences : public QObject, public TunnelListStorage {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of the launcher model.")
    Q_PROPERTY(
        int notificationMode READ notificationMode WRITE setNotificationMode NOTIFY notificationModeChanged)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(bool advancedMode READ advancedMode WRITE setAdvancedMode NOTIFY advancedModeChanged)
    Q_PROPERTY(
        bool alignWindowWidth READ alignWindowWidth WRITE setAlignWindowWidth NOTIFY alignWindowWidthChanged)
    Q_PROPERTY(double logFontSize READ logFontSize WRITE setLogFontSize NOTIFY logFontSizeChanged)
    Q_PROPERTY(
        bool logTextWrapping READ logTextWrapping WRITE setLogTextWrapping NOTIFY logTextWrappingChanged)

public:
    // Reads the stored values and the login item, writes the notification
    // mode back and asks for notification permission unless notifications
    // are switched off.
    Preferences(UserDefaults &defaults, LoginItem &loginItem, Notifications &notifications, Alerts &alerts,
        QObject *parent = nullptr);

    int notificationMode() const { return m_notificationMode; }
    // Any mode but 1 (hide all) asks for notification permission again.
    void setNotificationMode(int mode);
    bool launchAtLogin() const { return m_launchAtLogin; }
    // Registers or unregisters the login item; on failure switches back and
    // shows the system's reason.
    void setLaunchAtLogin(bool enabled);
    bool advancedMode() const { return m_advancedMode; }
    void setAdvancedMode(bool enabled);
    bool alignWindowWidth() const { return m_alignWindowWidth; }
    void setAlignWindowWidth(bool enabled);
    double logFontSize() const { return m_logFontSize; }
    void setLogFontSize(double size);
    bool logTextWrapping() const { return m_logTextWrapping; }
    void setLogTextWrapping(bool enabled);

    // A stored sort field that is no field reads as the name; stars that
    // are no 32-bit whole number are skipped.
    Stored storedTunnelListOptions() const override;
    void storeTunnelSortField(TunnelSortField field) override;
    void storeTunnelSortDescending(bool descending) override;
    void storeTunnelSortStarredFirst(bool starredFirst) override;
    // Kept as 64-bit numbers in ascending order.
    void storeStarredTunnelIDs(const QSet<qint32> &ids) override;

Q_SIGNALS:
    void notificationModeChanged();
    void launchAtLoginChanged();
    void advancedModeChanged();
    void alignWindowWidthChanged();
    void logFontSizeChanged();
    void logTextWrappingChanged();

private:
    void requestNotificationPermission();
    void applyLaunchAtLogin(bool enabled, bool undoOnFailure);

    UserDefaults &m_defaults;
    LoginItem &m_loginItem;
    Notifications &m_notifications;
    Alerts &m_alerts;
    int m_notificationMode = 0;
    bool m_launchAtLogin = false;
    bool m_advancedMode = false;
    bool m_alignWindowWidth = true;
    double m_logFontSize = 12.0;
    bool m_logTextWrapping = true;
};
