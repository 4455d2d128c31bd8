#include "FrpcSimulator.h"

#include "ServiceLogging.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <algorithm>
#include <vector>

namespace {

QString tunnelSource(const Tunnel &tunnel)
{
    return QString::fromStdString(tunnel.name());
}

} // namespace

FrpcSimulator::FrpcSimulator(QString frpcVersion, std::chrono::milliseconds step, QObject *parent)
    : QObject(parent)
    , m_frpcVersion(std::move(frpcVersion))
    , m_step(step)
{
    m_ticker.setInterval(std::chrono::seconds(1));
    QObject::connect(&m_ticker, &QTimer::timeout, this, &FrpcSimulator::tick);
    m_ticker.start();
    m_connectionLogTimer.setInterval(std::chrono::milliseconds(50));
    QObject::connect(&m_connectionLogTimer, &QTimer::timeout, this, &FrpcSimulator::writeConnectionLines);
}

void FrpcSimulator::setConnectionLogRate(int linesPerSecond)
{
    m_connectionLogRate = std::max(0, linesPerSecond);
    m_connectionLinesOwed = 0;
    m_sinceConnectionLines.start();
    if (m_connectionLogRate > 0)
        m_connectionLogTimer.start();
    else
        m_connectionLogTimer.stop();
}

void FrpcSimulator::start(const Tunnel &tunnel, const QString &nodeHost)
{
    Process &process = m_processes[tunnel.id()];
    process.tunnel = tunnel;
    process.nodeHost = nodeHost;
    process.generation = ++m_generation;
    m_counters.try_emplace(tunnel.id());
    setState(process, Tunnel::STARTED);
    writeLine(process, 'I', "root.go:107",
        QStringLiteral("start frpc service for config file [%1.ini]")
            .arg(QString::fromStdString(tunnel.name())));
    writeLine(process, 'I', "service.go:301", QStringLiteral("frpc version %1").arg(m_frpcVersion));
    after(tunnel.id(), 1, &FrpcSimulator::connect);
}

void FrpcSimulator::connect(int id)
{
    Process &process = m_processes.at(id);
    writeLine(process, 'I', "service.go:356",
        QStringLiteral("try to connect to server %1:7000").arg(process.nodeHost));
    writeLine(process, 'I', "service.go:348",
        QStringLiteral("login to server success, get run id [%1]")
            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    after(id, 1, &FrpcSimulator::settle);
}

void FrpcSimulator::settle(int id)
{
    Process &process = m_processes.at(id);
    const Tunnel &tunnel = process.tunnel;
    const QString name = QString::fromStdString(tunnel.name());
    if (m_failingTunnel == id) {
        writeLine(
            process, 'W', "control.go:180", QStringLiteral("[%1] start error: port already used").arg(name));
        setState(process, Tunnel::CRASHED);
        Q_EMIT alert(
            Log::Warn, tunnelSource(tunnel), QStringLiteral("隧道 %1 启动失败: 远程端口已被占用").arg(name));
        return;
    }
    writeLine(process, 'I', "control.go:172", QStringLiteral("[%1] start proxy success").arg(name));
    setState(process, Tunnel::RUNNING);
    Q_EMIT alert(Log::Info, tunnelSource(tunnel),
        QStringLiteral("隧道 %1 启动成功, 可通过 %2 访问")
            .arg(name, process.nodeHost + QLatin1Char(':') + QString::fromStdString(tunnel.remote())));
}

void FrpcSimulator::stop(int id)
{
    const auto found = m_processes.find(id);
    if (found == m_processes.end())
        return;
    Process &process = found->second;
    process.generation = ++m_generation;
    setState(process, Tunnel::STOPPING);
    writeLine(process, 'I', "service.go:395", QStringLiteral("try to stop frpc service"));
    after(id, 1, &FrpcSimulator::finishStop);
}

void FrpcSimulator::finishStop(int id)
{
    const auto found = m_processes.find(id);
    writeLine(found->second, 'I', "service.go:400", QStringLiteral("frpc service stopped"));
    m_counters[id].set_connections(0);
    m_processes.erase(found);
    qCDebug(lcServiceFrpc) << "tunnel" << id << "stopped";
    Q_EMIT stateChanged(id, Tunnel::IDLE);
}

void FrpcSimulator::forget(int id)
{
    m_processes.erase(id);
    m_counters.erase(id);
}

StatsEntry FrpcSimulator::counters(int id) const
{
    const auto found = m_counters.find(id);
    return found == m_counters.end() ? StatsEntry() : found->second;
}

void FrpcSimulator::setState(Process &process, Tunnel::State state)
{
    qCDebug(lcServiceFrpc) << "tunnel" << process.tunnel.id() << Tunnel::State_Name(state).c_str();
    process.state = state;
    Q_EMIT stateChanged(process.tunnel.id(), state);
}

void FrpcSimulator::writeLine(const Process &process, char level, const char *location, const QString &text)
{
    const QString line
        = QStringLiteral("%1 [%2] [%3] %4")
              .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")))
              .arg(QLatin1Char(level))
              .arg(QLatin1String(location), text);
    Q_EMIT frpcLine(tunnelSource(process.tunnel), level == 'W' ? Log::Warn : Log::Info, line);
}

void FrpcSimulator::after(int id, int steps, void (FrpcSimulator::*step)(int id))
{
    const quint64 generation = m_processes.at(id).generation;
    QTimer::singleShot(m_step * steps, this, [this, id, generation, step] {
        const auto found = m_processes.find(id);
        if (found != m_processes.end() && found->second.generation == generation)
            (this->*step)(id);
    });
}

void FrpcSimulator::tick()
{
    auto *random = QRandomGenerator::global();
    for (const auto &[id, process] : m_processes) {
        if (process.state != Tunnel::RUNNING)
            continue;
        StatsEntry &entry = m_counters[id];
        entry.set_total_ul(entry.total_ul() + random->bounded(1024, 64 * 1024));
        entry.set_total_dl(entry.total_dl() + random->bounded(4 * 1024, 256 * 1024));
        entry.set_connections(random->bounded(1, 6));
    }
    Q_EMIT countersTick();
}

void FrpcSimulator::writeConnectionLines()
{
    m_connectionLinesOwed += m_sinceConnectionLines.restart() * m_connectionLogRate;
    std::vector<const Process *> running;
    for (const auto &[id, process] : m_processes) {
        if (process.state == Tunnel::RUNNING)
            running.push_back(&process);
    }
    if (running.empty()) {
        m_connectionLinesOwed = 0;
        return;
    }
    auto *random = QRandomGenerator::global();
    for (; m_connectionLinesOwed >= 1000; m_connectionLinesOwed -= 1000) {
        const Process &process = *running[m_nextConnectionLogTunnel++ % running.size()];
        writeLine(process, 'I', "proxy.go:204",
            QStringLiteral("[%1] get a user connection [127.0.0.1:%2]")
                .arg(QString::fromStdString(process.tunnel.name()))
                .arg(random->bounded(20000, 60000)));
    }
}
