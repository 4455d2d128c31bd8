// Figures for the local service: how many log lines per second reach a
// client over the socket, and how much CPU the service uses while idle.
// Prints numbers; asserts nothing.

#include "CpuTime.h"
#include "ServiceCore.h"
#include "VelmuxServiceAsyncClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>

namespace {

// Measures two separate things, each in fresh temporary directories. The throughput figure runs
// the service core on a second thread of this process and feeds it chunks of lines, paced by how
// many the client has already counted. The idle figure starts the real service program and
// compares its CPU time before and after a quiet period, once signed out and once after a login.
// Both need the application object from main, since they wait by processing events.
constexpr int totalLines = 400000;
constexpr int chunk = 2000;
constexpr int window = 2 * chunk; // lines in flight; under the service's per-client limit

ServiceOptions benchOptions(const QTemporaryDir &dir)
{
    ServiceOptions options;
    options.stateDir = dir.path() + QStringLiteral("/state");
    options.container = dir.path() + QStringLiteral("/group");
    options.serviceVersion = QStringLiteral("bench");
    options.frpcVersion = QStringLiteral("bench");
    return options;
}

Log sampleLine(int i)
{
    Log line;
    line.set_category(Log::Frpc);
    line.set_level(Log::Info);
    line.set_time(1700000000 + i);
    line.set_source("minecraft");
    line.set_data("2024/01/02 03:04:05 [I] [proxy.go:204] [minecraft] get a user connection [127.0.0.1:"
        + std::to_string(40000 + i % 20000) + "]");
    return line;
}

// Log lines per second through one stream, with the service on its own
// thread as it would be in its own process.
double logLinesPerSecond()
{
    QTemporaryDir dir(QStringLiteral("/tmp/vsb-XXXXXX"));
    QThread serviceThread;
    serviceThread.start();
    QObject serviceContext;
    serviceContext.moveToThread(&serviceThread);
    ServiceCore *core = nullptr;
    // The core is created on the service thread so that it belongs to that thread. The blocking
    // call holds this thread until the lambda is done, which makes capturing locals by reference
    // valid and lets core be checked right after.
    QMetaObject::invokeMethod(
        &serviceContext,
        [&] {
            core = new ServiceCore(benchOptions(dir));
            if (core->start() != ServiceCore::StartResult::Started) {
                delete core;
                core = nullptr;
            }
        },
        Qt::BlockingQueuedConnection);
    if (!core)
        return 0;

    QString error;
    auto client = VelmuxServiceAsyncClient::open(core->socketPath(), &error);
    qint64 received = 0;
    auto stream = client->streamLog(
        Empty(), [&received](const Log &) { ++received; }, [](const auto &) {});
    if (!QTest::qWaitFor([&] { return received >= 1; }, 10000)) // the backlog
        std::puts("the log stream sent no snapshot");
    // The first message shows that the stream is running. Resetting the count keeps what came
    // before the clock started out of the rate.
    received = 0;

    QElapsedTimer timer;
    timer.start();
    int sent = 0;
    while (received < totalLines && timer.elapsed() < 60000) {
        // The check comes before a chunk is added, so with 3999 lines outstanding another 2000 are
        // still sent and up to 5999 can be in flight. The total is a multiple of the chunk, so
        // sending stops at exactly 400000 after 200 chunks.
        if (sent < totalLines && sent - received < window) {
            const int first = sent;
            // The core lives on the other thread, so this call is queued and returns at once. The
            // start index is therefore captured by value, as sent has moved on by the time the
            // lambda may run.
            QMetaObject::invokeMethod(core, [core, first] {
                for (int i = first; i < first + chunk; ++i)
                    core->control().push(sampleLine(i));
            });
            sent += chunk;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // The time is taken before the teardown, so closing down doesn't lower the rate. If the 60 s
    // limit ended the loop, the rate still holds for the lines that did arrive.
    const double seconds = timer.nsecsElapsed() / 1e9;
    // The client side goes first, while the core still exists. The core is then deleted on its own
    // thread, and the blocking call makes sure that is done before the thread's event loop is told
    // to quit.
    stream.reset();
    client->close();
    client.reset();
    QMetaObject::invokeMethod(
        core, [core] { delete core; }, Qt::BlockingQueuedConnection);
    serviceThread.quit();
    serviceThread.wait();
    return received / seconds;
}

// Share of one core the service program uses over a few seconds with no
// client connected.
double idleCpuPercent(bool signedIn)
{
    QTemporaryDir dir(QStringLiteral("/tmp/vsb-XXXXXX"));
    QProcess service;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORVANE_APP_GROUP_DIR"), dir.path() + QStringLiteral("/group"));
    service.setProcessEnvironment(environment);
    service.start(QStringLiteral(VELMUX_SERVICE_PATH),
        { QStringLiteral("--state-dir"), dir.path() + QStringLiteral("/state"),
            QStringLiteral("--demo-access-key"), QStringLiteral("bench-key") });
    const QString socket = dir.path() + QStringLiteral("/group/Library/Caches/l.sock");
    // The socket file appearing in the container is taken as the sign that the service is up.
    if (!QTest::qWaitFor([&] { return QFile::exists(socket); }, 10000)) {
        std::puts("the service did not start");
        return 0;
    }
    if (signedIn) {
        QString error;
        auto client = VelmuxServiceAsyncClient::open(socket, &error);
        LoginRequest login;
        login.set_token("bench-key");
        auto done = client->login(login);
        if (!QTest::qWaitFor([&] { return done.isFinished(); }, 10000))
            std::puts("the login did not finish");
        // The client is closed before the measurement, so the signed-in case differs from the
        // other by the login and not by an open connection.
        client->close();
    }
    QTest::qWait(3000); // let start-up settle
    const double before = cpuSeconds(service.processId());
    constexpr int measureMs = 10000;
    QTest::qWait(measureMs);
    const double used = cpuSeconds(service.processId()) - before;
    service.terminate();
    service.waitForFinished(10000);
    // CPU seconds are divided by the 10 s of waiting: 0.05 s used gives 0.5 percent.
    return 100.0 * used / (measureMs / 1000.0);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::printf("log stream: %.0f lines/s to one client (%d lines)\n", logLinesPerSecond(), totalLines);
    std::printf("idle CPU, signed out: %.2f%% of one core\n", idleCpuPercent(false));
    std::printf(
        "idle CPU, signed in with 2 running tunnels, no client: %.2f%% of one core\n", idleCpuPercent(true));
    return 0;
}
