// A long run of the launcher against the real service: the launcher's model
// and its window (offscreen, showing the log page) in this process, the built
// velmux-service as a process of its own in a private container. The service
// writes 200 frpc lines per second and statistics every second; every few
// seconds a tunnel is switched; at random every 10 to 60 s the service is
// killed with SIGKILL, and the launcher's service host starts it again as it
// would on a user's desktop. Every minute it prints this process's resident
// memory, open descriptors and threads with the reconnections so far, and at
// the end the growth per hour, extrapolated from the first minute on, and a
// verdict. Asserts nothing.
//
// Usage: bench_soak [minutes]   (default 10; fractions allowed)

#include "DaemonHost.h"
#include "FakePlatform.h"
#include "LauncherModel.h"
#include "LinuxProcesses.h"
#include "ServiceSocket.h"
#include "Theme.h"
#include "TunnelModel.h"
#include "ViewFixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QQuickItem>
#include <QRandomGenerator>
#include <QTimer>

#include <cmath>
#include <csignal>
#include <cstdio>

namespace {

constexpr int logLinesPerSecond = 200;
const QString accessKey = QStringLiteral("soak-access-key");

struct Resources {
    double seconds = 0;
    qint64 rssKiB = 0;
    qsizetype fds = 0;
    int threads = 0;
};

Resources measure(double seconds)
{
    Resources resources { seconds };
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 2)
                continue;
            if (fields.at(0) == "VmRSS:")
                resources.rssKiB = fields.at(1).toLongLong();
            else if (fields.at(0) == "Threads:")
                resources.threads = fields.at(1).toInt();
        }
    }
    resources.fds = QDir(QStringLiteral("/proc/self/fd"))
                        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                        .size();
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

void printVerdict(const Resources &start, const Resources &base, const Resources &end, const Counts &counts)
{
    const double hours = (end.seconds - base.seconds) / 3600;
    const double rssPerHour = hours > 0 ? double(end.rssKiB - base.rssKiB) / 1024 / hours : 0;
    const double fdsPerHour = hours > 0 ? double(end.fds - base.fds) / hours : 0;
    const double threadsPerHour = hours > 0 ? double(end.threads - base.threads) / hours : 0;
    std::printf("start:  VmRSS %lld KiB, %lld fds, %d threads\n", static_cast<long long>(start.rssKiB),
        static_cast<long long>(start.fds), start.threads);
    std::printf("end:    VmRSS %lld KiB, %lld fds, %d threads, after %.1f min, %d reconnects, %d kills\n",
        static_cast<long long>(end.rssKiB), static_cast<long long>(end.fds), end.threads, end.seconds / 60,
        counts.reconnects, counts.kills);
    std::printf("growth per hour from minute %.0f on: VmRSS %+.1f MiB, fds %+.1f, threads %+.1f\n",
        base.seconds / 60, rssPerHour, fdsPerHour, threadsPerHour);
    // Descriptors and threads come and go with each connection; what counts
    // is that they return. Memory settles once the log is full (4096 lines)
    // and the allocators have their pools.
    const bool steady
        = std::abs(rssPerHour) < 16 && end.fds <= base.fds + 2 && end.threads <= base.threads + 2;
    std::printf("verdict: %s\n", steady ? "steady" : "growing");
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
    view.root()->setProperty("currentTab", 1);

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
    const Resources start = measure(0);
    Resources base = start;
    printMinute(start, counts);
    QTimer minute;
    minute.setInterval(std::chrono::minutes(1));
    QObject::connect(&minute, &QTimer::timeout, &app, [&] {
        const Resources now = measure(double(clock.elapsed()) / 1000);
        if (base.seconds == 0)
            base = now;
        printMinute(now, counts);
    });
    minute.start();

    QTimer::singleShot(std::chrono::milliseconds(qint64(minutes * 60000)), &app, [&] {
        const Resources end = measure(double(clock.elapsed()) / 1000);
        printVerdict(start, base, end, counts);
        killer.stop();
        switcher.stop();
        // A service left behind would outlive the container it serves.
        model.daemon().shutdown([] { QCoreApplication::quit(); });
    });
    return app.exec();
}
