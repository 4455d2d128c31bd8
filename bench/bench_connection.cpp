// Figures for the launcher's connection to the service: how soon the model is
// connected again once the service accepts on its socket, and how many log
// messages per second the model takes in on the main thread. Prints numbers;
// asserts nothing.

#include "ModelServiceFixture.h"
#include "ServiceOnItsThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <numeric>

namespace {

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

Log frpcLine(int i)
{
    Log line;
    line.set_category(Log::Frpc);
    line.set_level(Log::Info);
    line.set_time(1700000000 + i);
    line.set_source(i % 3 == 0 ? "minecraft" : "web");
    line.set_data("2024/01/02 03:04:05 [I] [proxy.go:204] [minecraft] get a user connection [127.0.0.1:"
        + std::to_string(40000 + i % 20000) + "]");
    return line;
}

// Bookkeeping has caught up: the list is trimmed and every record counted.
bool bookkeepingDone(const LauncherModel &model)
{
    const auto &counts = model.logs().logFilters();
    const int counted = std::accumulate(counts.cbegin(), counts.cend(), 0);
    return model.logs().records().size() <= 4096 && std::size_t(counted) == model.logs().records().size();
}

// From the moment a stopped service accepts again to the model's connected,
// with the service away for a random while so the connect loop is caught at
// any point of its cycle.
void reconnectLatency(int rounds)
{
    ModelServiceFixture fixture;
    if (!fixture.startService() || (fixture.startModel(), !fixture.waitConnected())) {
        std::puts("reconnect: no first connection");
        return;
    }
    LauncherModel &model = *fixture.model;
    QElapsedTimer clock;
    clock.start();
    qint64 connectedAt = 0;
    QObject::connect(&model.service(), &ServiceMirror::connectedChanged, &model, [&] {
        if (model.service().connected())
            connectedAt = clock.nsecsElapsed();
    });
    QRandomGenerator random(7);
    std::vector<double> ms;
    for (int round = 0; round < rounds; ++round) {
        fixture.service.core->stop();
        if (!fixture.waitConnected(false))
            break;
        QTest::qWait(50 + int(random.bounded(400)));
        connectedAt = 0;
        if (!fixture.startService())
            break;
        const qint64 accepting = clock.nsecsElapsed();
        if (!fixture.waitConnected())
            break;
        ms.push_back(double(connectedAt - accepting) / 1e6);
    }
    if (ms.empty()) {
        std::puts("reconnect: no round completed");
        return;
    }
    std::sort(ms.begin(), ms.end());
    const double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / double(ms.size());
    std::printf("reconnect, service accepting -> connected (%zu rounds): median %.1f ms, mean %.1f ms, "
                "p90 %.1f ms, max %.1f ms (goal: under 150 ms)\n",
        ms.size(), ms[ms.size() / 2], mean, ms[ms.size() * 9 / 10], ms.back());
}

// Log messages pushed by a service core on its own thread, as it would be in
// its own process, through the socket into a connected model.
void logIntakeOverTheSocket(int total)
{
    ModelServiceFixture fixture;
    ServiceOnItsThread service(fixture);
    if (service.started()) {
        LauncherModel &model = fixture.startModel();
        if (fixture.waitConnected()) {
            qint64 applied = 0;
            QObject::connect(&model.logs(), &LogStore::logAppended, &model, [&applied] { ++applied; });
            constexpr int chunk = 1000;
            constexpr int window = 4 * chunk; // in flight; well under the service's per-client bound
            int sent = 0;
            // Wakes the loop now and then should nothing else arrive.
            QTimer wake;
            wake.start(100);
            QElapsedTimer timer;
            timer.start();
            const double cpuBefore = threadCpuSeconds();
            while ((applied < total || !bookkeepingDone(model)) && timer.elapsed() < 60000) {
                if (sent < total && sent - applied < window) {
                    const int first = sent;
                    QMetaObject::invokeMethod(service.context(), [&fixture, first] {
                        for (int i = first; i < first + chunk; ++i)
                            fixture.control().push(frpcLine(i));
                    });
                    sent += chunk;
                }
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            }
            const double seconds = double(timer.nsecsElapsed()) / 1e9;
            const double cpu = threadCpuSeconds() - cpuBefore;
            std::printf("log intake over the socket (%lld messages): %.0f messages/s applied with "
                        "bookkeeping; main thread busy %.2f s of %.2f s, %.0f messages per main-thread "
                        "CPU second (goal: at least 20000/s)\n",
                static_cast<long long>(applied), double(applied) / seconds, cpu, seconds,
                double(applied) / cpu);
        } else {
            std::puts("log intake: no connection");
        }
    } else {
        std::puts("log intake: the service did not start");
    }
}

// The model's own share: the same messages handed straight to appendLog.
void logIntakeDirect(int total)
{
    FakePlatform platform;
    LauncherModel model(platform.platform());
    std::vector<Log> lines;
    lines.reserve(std::size_t(total));
    for (int i = 0; i < total; ++i)
        lines.push_back(frpcLine(i));
    QElapsedTimer timer;
    timer.start();
    for (const Log &line : lines)
        model.logs().appendLog(line);
    while (!bookkeepingDone(model))
        QCoreApplication::processEvents();
    std::printf("log intake without the socket, appendLog and bookkeeping (%d messages): %.0f messages/s\n",
        total, total / (double(timer.nsecsElapsed()) / 1e9));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    reconnectLatency(40);
    logIntakeOverTheSocket(200000);
    logIntakeDirect(200000);
    return 0;
}
