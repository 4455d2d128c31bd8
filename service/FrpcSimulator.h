#pragma once

#include "velmux.pb.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <map>
#include <optional>

// Stands in for the frpc processes the service would run: each started
// tunnel goes IDLE -> STARTED -> RUNNING (or CRASHED when it is the tunnel
// chosen to fail), writes frpc-style log lines, reports its outcome as a
// status alert and moves traffic while it runs. Stopping goes STOPPING ->
// IDLE.
class FrpcSimulator : public QObject {
    Q_OBJECT

public:
    FrpcSimulator(QString frpcVersion, std::chrono::milliseconds step, QObject *parent = nullptr);

    // The tunnel whose start fails, so the warning path can be seen.
    void setFailingTunnel(std::optional<int> id) { m_failingTunnel = id; }
    // Connection lines per second, shared by the running tunnels, as a busy
    // frpc writes them; 0 (the default) writes none. For long runs that need
    // a steady log.
    void setConnectionLogRate(int linesPerSecond);

    // Starts (or restarts with new settings) the tunnel's process.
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
    // Once per tick, after the counters moved.
    void countersTick();

private:
    struct Process {
        Tunnel tunnel;
        QString nodeHost;
        Tunnel::State state = Tunnel::IDLE;
        quint64 generation = 0;
    };

    void setState(Process &process, Tunnel::State state);
    void writeLine(const Process &process, char level, const char *location, const QString &text);
    // Runs step on the process later, unless it was restarted or stopped since.
    void after(int id, int steps, void (FrpcSimulator::*step)(int id));
    void connect(int id);
    void settle(int id);
    void finishStop(int id);
    void tick();
    void writeConnectionLines();

    QString m_frpcVersion;
    std::chrono::milliseconds m_step;
    std::optional<int> m_failingTunnel;
    std::map<int, Process> m_processes;
    std::map<int, StatsEntry> m_counters;
    quint64 m_generation = 0;
    QTimer m_ticker;
    int m_connectionLogRate = 0;
    // Lines owed since the last turn, in thousandths: the timer's turns are
    // not exact, the rate is.
    qint64 m_connectionLinesOwed = 0;
    QElapsedTimer m_sinceConnectionLines;
    QTimer m_connectionLogTimer;
    size_t m_nextConnectionLogTunnel = 0;
};
