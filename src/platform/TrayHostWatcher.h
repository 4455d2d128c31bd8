#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>

// Tells when a tray host may have come or gone: panels that show tray icons
// over D-Bus (StatusNotifierItem) register a watcher service on the session
// bus, which can start after the launcher or go away with a restarted panel.
// Whether a tray icon can be shown is still the platform's answer; this only
// says when to ask again.
class TrayHostWatcher : public QObject {
    Q_OBJECT

public:
    static inline const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

    explicit TrayHostWatcher(const QDBusConnection &bus, QObject *parent = nullptr);

Q_SIGNALS:
    void changed();

private:
    QDBusServiceWatcher m_watcher;
};
