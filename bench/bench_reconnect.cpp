// Figures for many reconnections: resident memory, open file descriptors and
// threads of the process after 10 connection cycles and after many more. A
// cycle ends the connection from the service side (a stream closes), lets the
// connect loop reset the model, pause and connect again. The service core
// runs in this process too, so its share is in the figures as well. Prints
// numbers; asserts nothing.
//
// Usage: bench_reconnect [cycles]   (default 1000; each takes a little over
// the connect loop's 100 ms pause)

#include "ModelServiceFixture.h"
#include "ResidentMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

using Resources = ProcessResources;

Resources measure()
{
    // Let deferred deletions of the last connection happen first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return processResources();
}

void print(int cycles, const Resources &resources, double seconds)
{
    std::printf("after %5d cycles: VmRSS %7lld KiB, %4lld open fds, %3d threads (%.1f s)\n", cycles,
        static_cast<long long>(resources.rssKiB), static_cast<long long>(resources.fds), resources.threads,
        seconds);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int cycles = argc > 1 ? std::max(10, QByteArray(argv[1]).toInt()) : 1000;

    ModelServiceFixture fixture;
    if (!fixture.connect()) {
        std::puts("no first connection");
        return 1;
    }
    LauncherModel &model = *fixture.model;
    // Some content to mirror and drop at every cycle.
    fixture.service.login(*model.commands().rpc());

    QList<int> checkpoints { 10, 100, cycles / 2, cycles };
    Resources atTen;
    QElapsedTimer timer;
    timer.start();
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        fixture.control().endStream(ServiceStreams::Kind::Stats, grpc::Status::OK);
        if (!fixture.waitConnected(false) || !fixture.waitConnected()) {
            std::printf("cycle %d did not reconnect\n", cycle);
            return 1;
        }
        if (checkpoints.contains(cycle)) {
            checkpoints.removeAll(cycle);
            const Resources now = measure();
            if (cycle == 10)
                atTen = now;
            print(cycle, now, double(timer.elapsed()) / 1000);
            if (cycle == cycles)
                std::printf(
                    "growth from 10 to %d cycles: VmRSS %+lld KiB, fds %+lld, threads %+d (goal: flat)\n",
                    cycles, static_cast<long long>(now.rssKiB - atTen.rssKiB),
                    static_cast<long long>(now.fds - atTen.fds), now.threads - atTen.threads);
        }
    }
    return 0;
}
