#pragma once

#include "ForwardRule.h"
#include "TunnelForwarding.h"
#include "TunnelTraffic.h"
#include "velmux.pb.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <map>
#include <memory>
#include <optional>

// Stands in for the frpc processes the service would run: each started
// tunnel goes IDLE -> STARTED -> RUNNING (or CRASHED when its port cannot
// be had, or it is the tunnel chosen to fail), writes frpc-style log lines
// and reports its outcome as a status alert. TCP and UDP tunnels carry real
// traffic from their node's address to the local service (TunnelForwarding),
// and their figures and connection lines are the forwarders'; the other
// types open nothing and say so. Stopping goes STOPPING -> IDLE.
//
// TCP and UDP tunnels (also etcp and eudp, which open a remote port as well)
// bind <node address>:<remote port> when they settle. A port in use, or one
// below 1024 without the right, fails the start like a refused proxy: the
// tunnel ends CRASHED with frpc's "start error" line and a warning alert,
// which the launcher notifies as any failed start. Real connections write
// lines in frpc's format, filtered by the frpc log level setting like every
// frpc line: "new proxy connection" (and "new udp peer") at info,
// "connection closed" with its byte counts at debug, a local service that
// refuses or cannot be reached at warn. --demo-log-rate still writes
// made-up connection lines, for benchmarks.
class FrpcSimulator : public QObject {
    Q_OBJECT

public:
    FrpcSimulator(QString frpcVersion, std::chrono::milliseconds step, const ForwardLimits &limits,
        QObject *parent = nullptr);

    // The tunnel whose start fails, so the warning path can be seen.
    void setFailingTunnel(std::optional<int> id) { m_failingTunnel = id; }
    // Connection lines per second, shared by the running tunnels, as a busy
    // frpc writes them; 0 (the default) writes none. For long runs that need
    // a steady log.
    void setConnectionLogRate(int linesPerSecond);
    // frpc's log level ("trace" ... "error"): lines below it are not written.
    void setLogLevel(const std::string &level);

    // Starts (or restarts with new settings) the tunnel's process; nodeHost
    // is the node's address.
    void start(const Tunnel &tunnel, const QString &nodeHost);
    void stop(int id);
    // The tunnel is gone: end its process without ceremony, drop its counters.
    void forget(int id);
    bool isActive(int id) const { return m_processes.contains(id); }

    StatsEntry counters(int id) const;

Q_SIGNALS:
    void stateChanged(int id, Tunnel::State state);
    void frpcLine(const QString &source, Log::Level level, const QString &line);
    void alert(Log::Level level, const QString &source, const QString &text);
    // Once a second, for the statistics stream.
    void countersTick();

private:
    struct Process {
        Tunnel tunnel;
        QString nodeHost;
        Tunnel::State state = Tunnel::IDLE;
        quint64 generation = 0;
    };

    void setState(Process &process, Tunnel::State state);
    void writeLine(const QString &source, Log::Level level, const char *location, const QString &text);
    void writeLine(const Process &process, Log::Level level, const char *location, const QString &text);
    // Runs step on the process later, unless it was restarted or stopped since.
    void after(int id, int steps, void (FrpcSimulator::*step)(int id));
    void connect(int id);
    void settle(int id);
    void forward(Process &process, const ForwardRule &rule);
    void run(Process &process);
    void failStart(Process &process, const QString &reason, const QString &message);
    void finishStop(int id);
    void writeConnectionLines();

    QString m_frpcVersion;
    std::chrono::milliseconds m_step;
    std::optional<int> m_failingTunnel;
    int m_lowestLevel = 2; // info
    std::map<int, Process> m_processes;
    std::map<int, std::shared_ptr<TunnelTraffic>> m_traffic;
    quint64 m_generation = 0;
    QTimer m_ticker;
    int m_connectionLogRate = 0;
    // Lines owed since the last turn, in thousandths: the timer's turns are
    // not exact, the rate is.
    qint64 m_connectionLinesOwed = 0;
    QElapsedTimer m_sinceConnectionLines;
    QTimer m_connectionLogTimer;
    size_t m_nextConnectionLogTunnel = 0;
    TunnelForwarding m_forwarding;
};
