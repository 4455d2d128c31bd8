// Start-up cost of the launcher against two baselines: time from starting the
// process to its first frame, resident memory once idle, and the launcher's
// CPU use while idle with its window hidden. The bare window is the floor of
// any Qt Quick program; the controls window adds what every view of ours
// needs anyway (the controls style and a font with Chinese glyphs), so the
// launcher's own cost is its distance from the latter. Both baselines run as
// their own small program (bench_startup_baseline), which loads only Qt; the
// controls window is also shown by this program, which loads everything the
// launcher links, to tell the cost of those libraries from that of our code.
//
//   bench_startup            runs the comparison (children below) and prints figures
//   bench_startup controls   child: the controls window, with the launcher's libraries loaded
//   bench_startup launcher   child: the launcher with its service
//   bench_startup hidden     child: the launcher, window hidden, CPU over 10 s
#include "AppDelegate.h"
#include "CpuTime.h"
#include "DaemonHost.h"
#include "LinuxProcesses.h"
#include "OrvaneLauncherApp.h"
#include "StartupProbe.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

namespace {

int runChild(const QString &mode, QApplication &app)
{
    if (const int result = runBaselineWindow(mode, app); result != notABaseline)
        return result;
    OrvaneLauncherApp launcher;
    QApplication::setQuitOnLastWindowClosed(false);
    if (!launcher.start())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(launcher.delegate().mainWindow());
    if (mode == QLatin1String("launcher")) {
        reportOnFirstFrame(window);
        return app.exec();
    }
    // hidden: let start-up settle, hide, then measure.
    QTimer::singleShot(3000, [&launcher] {
        launcher.delegate().hideMainWindow();
        QTimer::singleShot(2000, [] {
            const double start = cpuSeconds(QCoreApplication::applicationPid());
            QElapsedTimer wall;
            wall.start();
            QTimer::singleShot(10000, [start, wall] {
                std::printf("cpu %.3f\n",
                    100.0 * (cpuSeconds(QCoreApplication::applicationPid()) - start)
                        / (wall.elapsed() / 1000.0));
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        });
    });
    return app.exec();
}

struct Run {
    double frameMs = 0;
    long rssKiB = 0;
};

// One side of the comparison: a program and the mode it runs in.
struct Side {
    const char *name;
    QString program;
    QString mode;
    double goal;
};

Run measure(const Side &side)
{
    QProcess child;
    child.setProgram(side.program);
    child.setArguments({ side.mode });
    QElapsedTimer timer;
    timer.start();
    child.start();
    Run run;
    while (child.waitForReadyRead(30000)) {
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line == "frame")
                run.frameMs = double(timer.nsecsElapsed()) / 1e6;
            else if (line.startsWith("rss "))
                run.rssKiB = line.mid(4).toLong();
        }
        if (run.rssKiB)
            break;
    }
    child.waitForFinished(10000);
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    // The same renderer for both sides, and a private installation.
    qputenv("QT_QUICK_BACKEND", "software");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1)
        return runChild(QString::fromLocal8Bit(argv[1]), app);

    QTemporaryDir home(QStringLiteral("/tmp/obs-XXXXXX"));
    for (const char *dir : { "ORVANE_APP_GROUP_DIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME" })
        qputenv(dir, home.filePath(QString::fromLatin1(dir)).toUtf8());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // Without a desktop session there is no notification server, and the
    // launcher would open its permission warning on every start; measure it
    // as a user who switched status notifications off.
    QDir().mkpath(home.filePath(QStringLiteral("XDG_CONFIG_HOME/orvane")));
    QFile settings(home.filePath(QStringLiteral("XDG_CONFIG_HOME/orvane/orvane-launcher.conf")));
    if (settings.open(QIODevice::WriteOnly))
        settings.write("[General]\nnotificationMode=1\n");
    settings.close();

    const QString self = QCoreApplication::applicationFilePath();
    const QString baseline = QFileInfo(self).dir().filePath(QStringLiteral("bench_startup_baseline"));
    const std::vector<Side> baselines {
        { "bare", baseline, QStringLiteral("bare"), 1.5 },
        { "controls", baseline, QStringLiteral("controls"), 1.2 },
        { "controls with the launcher's libraries", self, QStringLiteral("controls"), 0 },
    };
    const Side launcher { "launcher", self, QStringLiteral("launcher"), 0 };

    constexpr int rounds = 5;
    std::map<const Side *, std::vector<double>> frame, rss;
    // Interleaved, so that a disturbance on the machine falls on all sides.
    for (int i = 0; i < rounds; ++i) {
        for (const Side *side : { &baselines[0], &baselines[1], &baselines[2], &launcher }) {
            const Run run = measure(*side);
            frame[side].push_back(run.frameMs);
            rss[side].push_back(double(run.rssKiB));
        }
    }
    const double launcherFrame = median(frame[&launcher]);
    const double launcherRss = median(rss[&launcher]);
    std::printf("median of %d rounds: launcher %.0f ms to first frame, %.1f MiB resident when idle\n", rounds,
        launcherFrame, launcherRss / 1024);
    for (const Side &side : baselines) {
        const double baseFrame = median(frame[&side]);
        const double baseRss = median(rss[&side]);
        std::printf("  against %s: %.0f ms, %.1f MiB: ratios %.2f time, %.2f memory", side.name, baseFrame,
            baseRss / 1024, launcherFrame / baseFrame, launcherRss / baseRss);
        if (side.goal > 0)
            std::printf(" (goal <= %.1f)", side.goal);
        std::printf("\n");
    }

    QProcess hidden;
    hidden.start(QCoreApplication::applicationFilePath(), { QStringLiteral("hidden") });
    hidden.waitForFinished(60000);
    const QByteArray out = hidden.readAllStandardOutput();
    const qsizetype at = out.indexOf("cpu ");
    std::printf("launcher idle CPU with the window hidden: %s %% of a core (goal < 0.5)\n",
        at < 0 ? "?" : out.mid(at + 4).trimmed().constData());

    // The launchers left their service running, as a plain quit does; end it.
    LinuxProcesses processes;
    for (qint64 pid : processes.find(DaemonHost::serviceExecutable))
        processes.terminate(pid);
    return 0;
}
