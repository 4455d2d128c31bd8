#include "TrayHostWatcher.h"

TrayHostWatcher::TrayHostWatcher(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_watcher(watcherService, bus, QDBusServiceWatcher::WatchForOwnerChange)
{
    // An owner change covers a watcher that arrives, leaves, or is replaced
    // by another panel's at once.
    connect(&m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &TrayHostWatcher::changed);
}
