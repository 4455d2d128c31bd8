/*
 * Plays the life of one frpc process per tunnel: timed steps lead from start through connect and
 * settle to RUNNING or CRASHED, and from stop to IDLE. TCP and UDP types really forward through
 * m_forwarding, while other types only go through the motions. Each start or stop gives the
 * process a new generation number, and delayed work carrying an older one is dropped. Log lines,
 * state changes and alerts leave as signals. Traffic totals live apart from the processes, so they
 * outlast a stop and go only with forget.
 */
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

// frpc's levels from the quietest setting's point of view: a line is
// written when its rank is at least the setting's.
int levelRank(const std::string &level)
{
    static const std::string levels[] = { "trace", "debug", "info", "warn", "error" };
    const auto found = std::find(std::begin(levels), std::end(levels), level);
    // An unknown or empty level name counts as info, rank 2.
    return found == std::end(levels) ? 2 : static_cast<int>(found - std::begin(levels));
}

// Puts message levels on the same scale as the setting's names, so the two ranks can be compared.
// Rank 0, trace, is only ever a setting: no message gets it.
int levelRank(Log::Level level)
{
    switch (level) {
    case Log::Debug:
        return 1;
    case Log::Info:
        return 2;
    case Log::Warn:
        return 3;
    default:
        return 4;
    }
}

QChar levelLetter(Log::Level level)
{
    // Indexed by the numeric value of the level, so the letters must stay in the enum's order.
    // Values outside 0 to 4 are clamped to the nearest end.
    static const char letters[] = { 'D', 'I', 'W', 'E', 'E' };
    return QLatin1Char(letters[std::clamp(static_cast<int>(level), 0, 4)]);
}

// The tunnels that open a port on their node and carry traffic here.
std::optional<bool> forwardsUdp(const std::string &type)
{
    if (type == "tcp" || type == "etcp")
        return false;
    if (type == "udp" || type == "eudp")
        return true;
    // No value means the type is not forwarded at all, which differs from false, meaning TCP.
    return std::nullopt;
}

} // namespace

FrpcSimulator::FrpcSimulator(
    QString frpcVersion, std::chrono::milliseconds step, const ForwardLimits &limits, QObject *parent)
    : QObject(parent)
    , m_frpcVersion(std::move(frpcVersion))
    , m_step(step)
    , m_forwarding(limits)
{
    m_ticker.setInterval(std::chrono::seconds(1));
    QObject::connect(&m_ticker, &QTimer::timeout, this, &FrpcSimulator::countersTick);
    m_ticker.start();
    m_connectionLogTimer.setInterval(std::chrono::milliseconds(50));
    QObject::connect(&m_connectionLogTimer, &QTimer::timeout, this, &FrpcSimulator::writeConnectionLines);
}

void FrpcSimulator::setConnectionLogRate(int linesPerSecond)
{
    m_connectionLogRate = std::max(0, linesPerSecond);
    // Dropping the fraction owed and restarting the clock keeps time spent at the old rate from
    // being charged at the new one.
    m_connectionLinesOwed = 0;
    m_sinceConnectionLines.start();
    if (m_connectionLogRate > 0)
        m_connectionLogTimer.start();
    else
        m_connectionLogTimer.stop();
}

void FrpcSimulator::setLogLevel(const std::string &level)
{
    m_lowestLevel = levelRank(level);
}

void FrpcSimulator::start(const Tunnel &tunnel, const QString &nodeHost)
{
    // A restart frees the old port before the new settings take one.
    m_forwarding.close(tunnel.id());
    Process &process = m_processes[tunnel.id()];
    process.tunnel = tunnel;
    process.nodeHost = nodeHost;
    // The counter is shared by all tunnels and only goes up, so a process that was erased and
    // started again cannot be mistaken for its predecessor by a timer still pending.
    process.generation = ++m_generation;
    // An existing entry is kept, so a restart continues the tunnel's totals instead of zeroing
    // them.
    m_traffic.try_emplace(tunnel.id(), std::make_shared<TunnelTraffic>());
    setState(process, Tunnel::STARTED);
    writeLine(process, Log::Info, "root.go:107",
        QStringLiteral("start frpc service for config file [%1.ini]")
            .arg(QString::fromStdString(tunnel.name())));
    writeLine(process, Log::Info, "service.go:301", QStringLiteral("frpc version %1").arg(m_frpcVersion));
    after(tunnel.id(), 1, &FrpcSimulator::connect);
}

void FrpcSimulator::connect(int id)
{
    // The entry is there because after looks it up again just before running a step.
    Process &process = m_processes.at(id);
    writeLine(process, Log::Info, "service.go:356",
        QStringLiteral("try to connect to server %1:7000").arg(process.nodeHost));
    writeLine(process, Log::Info, "service.go:348",
        QStringLiteral("login to server success, get run id [%1]")
            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    after(id, 1, &FrpcSimulator::settle);
}

void FrpcSimulator::settle(int id)
{
    Process &process = m_processes.at(id);
    const Tunnel &tunnel = process.tunnel;
    if (m_failingTunnel == id) {
        failStart(process, QStringLiteral("port already used"), QStringLiteral("远程端口已被占用"));
        return;
    }
    const std::optional<bool> udp = forwardsUdp(tunnel.type());
    if (!udp) {
        writeLine(process, Log::Info, "proxy.go:110",
            QStringLiteral("[%1] %2 tunnels are simulated on this machine: nothing is forwarded")
                .arg(tunnelSource(tunnel), QString::fromStdString(tunnel.type())));
        run(process);
        return;
    }
    ForwardRule rule { tunnelSource(tunnel), *udp, QHostAddress(process.nodeHost),
        QString::fromStdString(tunnel.remote()).toUShort(), QString::fromStdString(tunnel.local_ip()),
        static_cast<quint16>(tunnel.local_port()) };
    // QHostAddress parses only literal addresses and does no name lookup, so a node given as a
    // host name fails here as well.
    if (rule.address.isNull()) {
        failStart(process, QStringLiteral("unknown node"), QStringLiteral("节点地址无效"));
        return;
    }
    forward(process, rule);
}

void FrpcSimulator::forward(Process &process, const ForwardRule &rule)
{
    const int id = process.tunnel.id();
    const quint64 generation = process.generation;
    // The report holds a copy of the name, not the process, since connections may report after
    // finishStop has erased the entry.
    const QString source = tunnelSource(process.tunnel);
    auto report = [this, source](Log::Level level, const char *location, const QString &text) {
        writeLine(source, level, location, text);
    };
    m_forwarding.open(id, rule, m_traffic.at(id), report,
        [this, id, generation, port = rule.port](const std::optional<TunnelForwarding::Failure> &failure) {
            // The process is looked up again by id because the result may arrive later, when a
            // reference taken now could be dangling.
            const auto found = m_processes.find(id);
            if (found == m_processes.end() || found->second.generation != generation)
                return; // stopped or restarted meanwhile, which closed what this opened
            Process &process = found->second;
            if (!failure)
                run(process);
            else if (failure->error == QAbstractSocket::AddressInUseError)
                failStart(process, QStringLiteral("port already used"), QStringLiteral("远程端口已被占用"));
            else if (failure->error == QAbstractSocket::SocketAccessError)
                failStart(process, QStringLiteral("permission denied to listen on port %1").arg(port),
                    QStringLiteral("没有权限使用远程端口 %1").arg(port));
            else
                failStart(process, failure->text, failure->text);
        });
}

void FrpcSimulator::run(Process &process)
{
    const Tunnel &tunnel = process.tunnel;
    const QString name = tunnelSource(tunnel);
    writeLine(process, Log::Info, "control.go:172", QStringLiteral("[%1] start proxy success").arg(name));
    setState(process, Tunnel::RUNNING);
    Q_EMIT alert(Log::Info, name,
        QStringLiteral("隧道 %1 启动成功, 可通过 %2 访问")
            .arg(name, process.nodeHost + QLatin1Char(':') + QString::fromStdString(tunnel.remote())));
}

// The reason goes into the frpc log line and the message into the user's alert. The process entry
// stays, as CRASHED, so a later stop still finds it and takes it through STOPPING to IDLE.
void FrpcSimulator::failStart(Process &process, const QString &reason, const QString &message)
{
    const QString name = tunnelSource(process.tunnel);
    writeLine(process, Log::Warn, "control.go:180", QStringLiteral("[%1] start error: %2").arg(name, reason));
    setState(process, Tunnel::CRASHED);
    Q_EMIT alert(Log::Warn, name, QStringLiteral("隧道 %1 启动失败: %2").arg(name, message));
}

void FrpcSimulator::stop(int id)
{
    const auto found = m_processes.find(id);
    if (found == m_processes.end())
        return;
    m_forwarding.close(id);
    Process &process = found->second;
    // This cancels steps of a start still under way, and it has to precede the call to after,
    // which captures the generation. Stopping twice restarts the wait, and only the second
    // finishStop runs.
    process.generation = ++m_generation;
    setState(process, Tunnel::STOPPING);
    writeLine(process, Log::Info, "service.go:395", QStringLiteral("try to stop frpc service"));
    after(id, 1, &FrpcSimulator::finishStop);
}

void FrpcSimulator::finishStop(int id)
{
    const auto found = m_processes.find(id);
    writeLine(found->second, Log::Info, "service.go:400", QStringLiteral("frpc service stopped"));
    // Erased before the signal goes out, so a slot that reacts to IDLE finds no process and may
    // start the tunnel afresh.
    m_processes.erase(found);
    qCDebug(lcServiceFrpc) << "tunnel" << id << "stopped";
    Q_EMIT stateChanged(id, Tunnel::IDLE);
}

// Removes the tunnel at once, without log lines or a state change. Steps still pending find no
// entry and do nothing.
void FrpcSimulator::forget(int id)
{
    m_forwarding.close(id);
    m_processes.erase(id);
    m_traffic.erase(id);
}

// A tunnel that was never started, or was forgotten, gives an entry with nothing set, which reads
// as zeros.
StatsEntry FrpcSimulator::counters(int id) const
{
    StatsEntry entry;
    const auto found = m_traffic.find(id);
    if (found != m_traffic.end()) {
        const TunnelTraffic &traffic = *found->second;
        entry.set_total_ul(traffic.toVisitors);
        entry.set_total_dl(traffic.fromVisitors);
        entry.set_connections(traffic.connections);
    }
    return entry;
}

void FrpcSimulator::setState(Process &process, Tunnel::State state)
{
    qCDebug(lcServiceFrpc) << "tunnel" << process.tunnel.id() << Tunnel::State_Name(state).c_str();
    process.state = state;
    Q_EMIT stateChanged(process.tunnel.id(), state);
}

void FrpcSimulator::writeLine(
    const QString &source, Log::Level level, const char *location, const QString &text)
{
    // With the setting at warn, rank 3, an info line of rank 2 is dropped and an error of rank 4
    // passes.
    if (levelRank(level) < m_lowestLevel)
        return;
    // Location and text are filled in by one last arg call, so a percent sign followed by a digit
    // in the text is not taken for a placeholder.
    const QString line
        = QStringLiteral("%1 [%2] [%3] %4")
              .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")))
              .arg(levelLetter(level))
              .arg(QLatin1String(location), text);
    Q_EMIT frpcLine(source, level, line);
}

void FrpcSimulator::writeLine(
    const Process &process, Log::Level level, const char *location, const QString &text)
{
    writeLine(tunnelSource(process.tunnel), level, location, text);
}

void FrpcSimulator::after(int id, int steps, void (FrpcSimulator::*step)(int id))
{
    // Remembers which run of the tunnel asked for the step. If a stop, restart or forget comes
    // before the timer fires, the generation differs or the entry is gone, and the step is
    // skipped.
    const quint64 generation = m_processes.at(id).generation;
    QTimer::singleShot(m_step * steps, this, [this, id, generation, step] {
        const auto found = m_processes.find(id);
        if (found != m_processes.end() && found->second.generation == generation)
            (this->*step)(id);
    });
}

void FrpcSimulator::writeConnectionLines()
{
    // The debt is counted in thousandths of a line, milliseconds times lines per second, so
    // fractions carry over. At 30 lines per second a 50 ms tick adds 1500: one line is written and
    // 500 stay, and the next tick makes 2000, which is two lines. Using the measured time makes up
    // for late ticks.
    m_connectionLinesOwed += m_sinceConnectionLines.restart() * m_connectionLogRate;
    std::vector<const Process *> running;
    for (const auto &[id, process] : m_processes) {
        if (process.state == Tunnel::RUNNING)
            running.push_back(&process);
    }
    if (running.empty()) {
        // Time without a running tunnel is written off, or the first one to run would release a
        // burst of lines.
        m_connectionLinesOwed = 0;
        return;
    }
    auto *random = QRandomGenerator::global();
    for (; m_connectionLinesOwed >= 1000; m_connectionLinesOwed -= 1000) {
        // Takes the running tunnels in turn, and the position persists between ticks, so a low
        // rate does not favour the first tunnel.
        const Process &process = *running[m_nextConnectionLogTunnel++ % running.size()];
        // These lines are made up, with a random visitor port from 20000 to 59999; no connection
        // is opened and the traffic counters stay as they are.
        writeLine(process, Log::Info, "proxy.go:204",
            QStringLiteral("[%1] get a user connection [127.0.0.1:%2]")
                .arg(QString::fromStdString(process.tunnel.name()))
                .arg(random->bounded(20000, 60000)));
    }
}
