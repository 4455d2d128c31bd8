#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

class ServiceMirror;
class TunnelStore;

// What the tray icon tells at a glance: its picture, muted while there is no
// connection to the service, and a tooltip with the number of tunnels running.
// The tooltip reads "Orvane Launcher — N 条隧道运行中" (tunnels in state
// RUNNING). It updates once per burst of changes, in a queued step.
class TrayIconStatus : public QObject {
    Q_OBJECT

public:
    TrayIconStatus(const TunnelStore &store, const ServiceMirror &service, QObject *parent = nullptr);

    QIcon icon() const;
    QString toolTip() const;
    // Tunnels whose state the service reports as running.
    int runningTunnels() const { return m_running; }

Q_SIGNALS:
    void changed();

private:
    void scheduleUpdate();
    void update();

    const TunnelStore &m_store;
    const ServiceMirror &m_service;
    QIcon m_icon;
    QIcon m_mutedIcon;
    int m_running = 0;
    bool m_updateQueued = false;
};
