#pragma once

#include "DaemonTiming.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

class Alerts;
class Processes;
class ServiceCommands;
class ServiceMirror;
class Workspace;

// Keeps the service process around: looks for it every watch period and starts it
// when neither a service process nor a connection exists, tells the user when
// starting keeps failing, and shuts it down in order for the full quit.
class DaemonHost : public QObject {
    Q_OBJECT

public:
    static inline const QString serviceExecutable = QStringLiteral("velmux-service");

    DaemonHost(const ServiceMirror &mirror, ServiceCommands &commands, Processes &processes,
        Workspace &workspace, Alerts &alerts, const DaemonTiming &timing = {}, QObject *parent = nullptr);

    // Takes the first look once the current event has been handled, and
    // keeps watching from then on.
    void start();

    // The oldest running service of this installation.
    std::optional<qint64> findService() const;
    std::optional<qint64> process() const { return m_process; }

    bool shuttingDown() const { return m_shuttingDown; }
    // Stops the watch loop for good: nothing is started behind a shutdown.
    void setShuttingDown();
    // The last shutdown has finished.
    bool shutdownComplete() const { return m_shutdownComplete; }

    // Asks the service to shut down (5 s limit), waits up to the exit grace
    // for its process to end, forces it after that, then calls done. For the
    // full quit and for restarting a service of the wrong version alike.
    void shutdown(std::function<void()> done);

Q_SIGNALS:
    // The user chose "终止" on the start failure alert.
    void terminateRequested();

private:
    void watch();
    void startService();
    void scheduleWatch();
    void refreshProcess();
    void pollExit(int polls, std::function<void()> done);

    const ServiceMirror &m_mirror;
    ServiceCommands &m_commands;
    Processes &m_processes;
    Workspace &m_workspace;
    Alerts &m_alerts;
    const DaemonTiming m_timing;
    std::optional<qint64> m_process;
    bool m_shuttingDown = false;
    bool m_shutdownComplete = false;

    // Watch loop state.
    QTimer m_watchTimer;
    int m_attempts = 0;
    bool m_suppressed = false;
};
