// A long run of the launcher against the real service: the launcher's model
// and its window (offscreen, showing the log tab) in this process, the built
// velmux-service as a process of its own in a private container. The service
// writes 200 frpc lines per second and statistics every second; every few
// seconds a tunnel is switched; at random every 10 to 60 s the service is
// killed with SIGKILL, and the launcher's service host starts it again as it
// would on a user's desktop. Every minute it prints this process's resident
// memory, open descriptors and threads with the reconnections so far, and at
// the end the growth per hour after the warm-up (a straight line through
// the samples from the first sixth of the run on) and a verdict: steady
// while memory grows by less than 8 MiB an hour and descriptors and threads
// by less than one an hour. Asserts nothing.
//
// Usage: bench_soak [minutes]   (default 10; fractions allowed)

#include "DaemonHost.h"
#include "FakePlatform.h"
#include "LauncherModel.h"
#include "LinuxProcesses.h"
#include "ResidentMemory.h"
#include "ServiceSocket.h"
#include "Theme.h"
#include "TunnelModel.h"
#include "ViewFixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QQuickItem>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace {

constexpr int logLinesPerSecond = 200;
const QString accessKey = QStringLiteral("soak-access-key");

struct Resources : ProcessResources {
    double seconds = 0;
};

Resources measure(double seconds)
{
    Resources resources;
    static_cast<ProcessResources &>(resources) = processResources();
    resources.seconds = seconds;
    return resources;
}

// Starts the built service the way the desktop would, detached in a session
// of its own, with the soak's own settings.
class SoakWorkspace : public Workspace {
public:
    explicit SoakWorkspace(QStringList arguments)
        : m_arguments(std::move(arguments))
    {
    }

    QString startService() override
    {
        QProcess process;
        process.setProgram(QStringLiteral(VELMUX_SERVICE_PATH));
        process.setArguments(m_arguments);
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        return process.startDetached() ? QString() : process.errorString();
    }
    bool openUrl(const QUrl &) override { return false; }

private:
    QStringList m_arguments;
};

struct Counts {
    int reconnects = 0;
    int kills = 0;
    int switches = 0;
    qint64 logLines = 0;
    qint64 statsChanges = 0;
};

void printMinute(const Resources &now, const Counts &counts)
{
    std::printf(
        "%6.1f min: VmRSS %7lld KiB, %4lld fds, %3d threads, %4d reconnects, %3d kills, %4d switches, "
        "%8lld log lines, %7lld stats changes\n",
        now.seconds / 60, static_cast<long long>(now.rssKiB), static_cast<long long>(now.fds), now.threads,
        counts.reconnects, counts.kills, counts.switches, static_cast<long long>(counts.logLines),
        static_cast<long long>(counts.statsChanges));
    std::fflush(stdout);
}

// Least-squares growth per hour of one figure over the samples.
double perHour(const QList<Resources> &samples, double (*figure)(const Resources &))
{
    double meanT = 0, meanY = 0;
    for (const Resources &sample : samples) {
        meanT += sample.seconds / 3600 / double(samples.size());
        meanY += figure(sample) / double(samples.size());
    }
    double covariance = 0, variance = 0;
    for (const Resources &sample : samples) {
        covariance += (sample.seconds / 3600 - meanT) * (figure(sample) - meanY);
        variance += (sample.seconds / 3600 - meanT) * (sample.seconds / 3600 - meanT);
    }
    return variance > 0 ? covariance / variance : 0;
}

// samples: every minute's figures, the end's last.
void printVerdict(const QList<Resources> &samples, const Counts &counts)
{
    const Resources &start = samples.first();
    const Resources &end = samples.last();
    std::printf("start:  VmRSS %lld KiB, %lld fds, %d threads\n", static_cast<long long>(start.rssKiB),
        static_cast<long long>(start.fds), start.threads);
    std::printf("end:    VmRSS %lld KiB, %lld fds, %d threads, after %.1f min, %d reconnects, %d kills\n",
        static_cast<long long>(end.rssKiB), static_cast<long long>(end.fds), end.threads, end.seconds / 60,
        counts.reconnects, counts.kills);
    // The first sixth (at least a minute) is warm-up: the log fills to its
    // 4096 lines, the allocators build their pools. A straight line through
    // the rest tells growth from the ups and downs of each reconnection.
    const double warmUp = std::max(60.0, end.seconds / 6);
    QList<Resources> settled;
    for (const Resources &sample : samples) {
        if (sample.seconds >= warmUp)
            settled.append(sample);
    }
    const double rss = perHour(settled, [](const Resources &r) { return double(r.rssKiB) / 1024; });
    const double fds = perHour(settled, [](const Resources &r) { return double(r.fds); });
    const double threads = perHour(settled, [](const Resources &r) { return double(r.threads); });
    std::printf(
        "growth per hour from minute %.0f on (%lld samples): VmRSS %+.1f MiB, fds %+.1f, threads %+.1f\n",
        warmUp / 60, static_cast<long long>(settled.size()), rss, fds, threads);
    const bool steady = settled.size() >= 3 && rss < 8 && fds < 1 && threads < 1;
    std::printf("verdict: %s\n", settled.size() < 3 ? "too short to tell" : steady ? "steady" : "growing");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir(QStringLiteral("/tmp/soak-XXXXXX"));
    const QString container = dir.filePath(QStringLiteral("group"));
    QDir().mkpath(container);
    // The service finds its container as the launcher does, from here.
    qputenv("ORVANE_APP_GROUP_DIR", container.toLocal8Bit());
    QApplication app(argc, argv);
    const double minutes = argc > 1 ? QByteArray(argv[1]).toDouble() : 10;
    if (!(minutes > 0)) {
        std::puts("usage: bench_soak [minutes]");
        return 2;
    }

    FakePlatform fakes;
    LinuxProcesses processes;
    SoakWorkspace workspace({ QStringLiteral("--state-dir"), dir.filePath(QStringLiteral("state")),
        QStringLiteral("--provider-port"), QStringLiteral("0"), QStringLiteral("--demo-access-key"),
        accessKey, QStringLiteral("--service-version"), fakes.bundleInfo.serviceVersion,
        QStringLiteral("--frpc-version"), fakes.bundleInfo.frpcVersion, QStringLiteral("--demo-log-rate"),
        QString::number(logLinesPerSecond) });
    Platform platform = fakes.platform();
    platform.processes = &processes;
    platform.workspace = &workspace;
    platform.serviceSocket = ServiceSocket::pathIn(container);
    LauncherModel model(platform);

    ViewFixture view;
    view.theme().setReduceMotion(true);
    view.load(QUrl(QStringLiteral("qrc:/qt/qml/Orvane/App/ContentView.qml")),
        { { QStringLiteral("launcher"), QVariant::fromValue(&model) } }, QSize(1100, 720));
    view.root()->setProperty("currentTab", int(ViewState::Log));

    Counts counts;
    bool everConnected = false;
    QObject::connect(&model.service(), &ServiceMirror::connectedChanged, &app, [&] {
        if (!model.service().connected())
            return;
        if (std::exchange(everConnected, true))
            ++counts.reconnects;
        // The first start signs in; the service keeps the account from then on.
        if (model.service().userStatus() != User::LoggedIn)
            model.commands().runCommand([&] { return model.commands().sendLogin(accessKey); });
    });
    QObject::connect(&model.logs(), &LogStore::logAppended, &app, [&] { ++counts.logLines; });
    QObject::connect(
        &model.tunnelStore(), &TunnelStore::tunnelStatsChanged, &app, [&] { ++counts.statsChanges; });

    auto *random = QRandomGenerator::global();
    // The first demo tunnel stays on, so the log always has a writer; the
    // other two take turns.
    QTimer switcher;
    switcher.setInterval(std::chrono::seconds(5));
    QObject::connect(&switcher, &QTimer::timeout, &app, [&] {
        const QList<TunnelModel *> &tunnels = model.tunnelStore().tunnels();
        if (!model.service().connected() || tunnels.isEmpty())
            return;
        TunnelModel *tunnel = tunnels[random->bounded(qsizetype(0), tunnels.size())];
        const bool enabled = tunnel->id() == tunnels.first()->id() || !tunnel->isEnabled();
        if (enabled == tunnel->isEnabled())
            return;
        model.commands().runCommand(
            [&model, id = tunnel->id(), enabled] { return model.commands().switchTunnel(id, enabled); });
        ++counts.switches;
    });
    switcher.start();

    QTimer killer;
    killer.setSingleShot(true);
    const auto scheduleKill = [&] { killer.start(std::chrono::seconds(random->bounded(10, 61))); };
    QObject::connect(&killer, &QTimer::timeout, &app, [&] {
        for (const qint64 pid : processes.find(QStringLiteral("velmux-service"))) {
            if (::kill(pid_t(pid), SIGKILL) == 0)
                ++counts.kills;
        }
        scheduleKill();
    });
    scheduleKill();

    QElapsedTimer clock;
    clock.start();
    QList<Resources> samples { measure(0) };
    printMinute(samples.first(), counts);
    QTimer minute;
    minute.setInterval(std::chrono::minutes(1));
    QObject::connect(&minute, &QTimer::timeout, &app, [&] {
        samples.append(measure(double(clock.elapsed()) / 1000));
        printMinute(samples.last(), counts);
    });
    minute.start();

    QTimer::singleShot(std::chrono::milliseconds(qint64(minutes * 60000)), &app, [&] {
        samples.append(measure(double(clock.elapsed()) / 1000));
        printVerdict(samples, counts);
        killer.stop();
        switcher.stop();
        // The full quit's way: nothing is started again behind the shutdown,
        // so no service outlives the container it serves.
        model.daemon().setShuttingDown();
        model.daemon().shutdown([] { QCoreApplication::quit(); });
    });
    return app.exec();
}
