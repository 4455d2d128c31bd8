/*
 * Watches for the service process, starts it when it is missing, and ends it on request. A
 * single-shot timer drives the watch: each pass either arms the next one or leaves that to
 * startService, which may first wait for the user's answer. Shutdown is a separate chain that asks
 * the service to exit, polls its process and ends it by force after the grace.
 */
#include "DaemonHost.h"

#include "Alerts.h"
#include "Diagnostic.h"
#include "Processes.h"
#include "ServiceCommands.h"
#include "ServiceMirror.h"
#include "Workspace.h"

#include <QFuture>

namespace {

constexpr auto shutdownLimit = std::chrono::seconds(5);
constexpr int failedStartsBeforeAlert = 5;

// The order must match the buttons passed to the alert, whose answer is compared with these
// values.
enum StartFailureAnswer { Retry, Ignore, Terminate };

} // namespace

DaemonHost::DaemonHost(const ServiceMirror &mirror, ServiceCommands &commands, Processes &processes,
    Workspace &workspace, Alerts &alerts, const DaemonTiming &timing, QObject *parent)
    : QObject(parent)
    , m_mirror(mirror)
    , m_commands(commands)
    , m_processes(processes)
    , m_workspace(workspace)
    , m_alerts(alerts)
    , m_timing(timing)
{
    m_watchTimer.setSingleShot(true);
    m_watchTimer.setInterval(m_timing.watchPeriod);
    connect(&m_watchTimer, &QTimer::timeout, this, &DaemonHost::watch);
}

void DaemonHost::start()
{
    QTimer::singleShot(0, this, &DaemonHost::watch);
}

std::optional<qint64> DaemonHost::findService() const
{
    const QList<qint64> found = m_processes.find(serviceExecutable);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

void DaemonHost::setShuttingDown()
{
    m_shuttingDown = true;
    m_watchTimer.stop();
}

void DaemonHost::refreshProcess()
{
    // A process already known is kept while it runs; a new search is made only when there is none
    // or it has gone.
    if (!m_process || !m_processes.isRunning(*m_process))
        m_process = findService();
}

void DaemonHost::watch()
{
    if (m_shuttingDown)
        return;
    refreshProcess();
    // A connection counts too: some service answers even though we cannot
    // see its process.
    if (m_process || m_mirror.connected()) {
        m_attempts = 0;
    } else {
        startService();
        return;
    }
    scheduleWatch();
}

void DaemonHost::startService()
{
    const QString error = m_workspace.startService();
    if (!error.isEmpty())
        diagnostic(QStringLiteral("Failed to start the service: ") + error);
    // Counts each start, whether or not it reported an error; watch sets it back to 0 once a
    // service is seen. Starts 1 to 4 stay silent and the fifth raises the alert.
    ++m_attempts;
    if (m_attempts < failedStartsBeforeAlert || m_suppressed) {
        scheduleWatch();
        return;
    }
    // The loop waits for the answer; the window stays responsive meanwhile.
    m_alerts
        .critical(QStringLiteral("守护进程启动失败"),
            QStringLiteral("按 \"忽略\" 屏蔽此提示, \"终止\" 退出启动器"),
            { QStringLiteral("重试"), QStringLiteral("忽略"), QStringLiteral("终止") })
        .then(this, [this](int answer) {
            // Ignoring silences the alert while starts go on at each watch. The other answers
            // reset the count, so five more starts must pass before the alert returns.
            if (answer == Ignore) {
                m_suppressed = true;
            } else {
                m_suppressed = false;
                m_attempts = 0;
            }
            if (answer == Terminate)
                Q_EMIT terminateRequested();
            // Does nothing if setShuttingDown was called in the meantime.
            scheduleWatch();
        });
}

void DaemonHost::scheduleWatch()
{
    if (!m_shuttingDown)
        m_watchTimer.start();
}

void DaemonHost::shutdown(std::function<void()> done)
{
    m_shutdownComplete = false;
    m_commands.sendShutdown(shutdownLimit).then(this, [this, done = std::move(done)] {
        // Looks again after the request, as the process may have gone or may not have been known
        // before.
        refreshProcess();
        pollExit(0, done);
    });
}

void DaemonHost::pollExit(int polls, std::function<void()> done)
{
    // The quotient is the number of polls allowed: a grace of 1000 ms with a poll of 100 ms would
    // give ten.
    if (m_process && polls < m_timing.exitGrace / m_timing.exitPoll) {
        QTimer::singleShot(m_timing.exitPoll, this, [this, polls, done = std::move(done)] {
            refreshProcess();
            pollExit(polls + 1, done);
        });
        return;
    }
    if (m_process) {
        diagnostic(QStringLiteral("The service did not exit in time; ending it"));
        m_processes.forceTerminate(*m_process);
    }
    // Reached whether the process left by itself or was ended by force, so done runs in both
    // cases.
    m_shutdownComplete = true;
    done();
}
