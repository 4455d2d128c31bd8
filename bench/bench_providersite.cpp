// The provider site of a real velmux-service process under hostile local
// clients: how soon a page is served after 100 silent connections, how much
// the service's memory grows while a client sends a 200 MB body, how long
// gRPC calls take while clients flood the site with junk, and how long
// SIGTERM takes to end the service during that flood. Prints figures;
// asserts nothing.
//
//   bench_providersite [flood seconds]
#include "HugeUpload.h"
#include "ProviderSiteEndpoint.h"
#include "ResidentMemory.h"
#include "SiteFlood.h"
#include "VelmuxServiceAsyncClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Starts one service process in a temporary directory, waits until it has published its site, and
// runs every measurement against that same process. The port comes from the published endpoint and
// the memory figures from the process id, so both are fetched before the first load is applied.
// Page times and memory under load come first, then gRPC latency without and with a flood. SIGTERM
// has to come last because it ends the service the other steps need, and it is sent while the
// flood object is still alive.
const QByteArray pageRequest
    = "GET /_launcher/create-tunnel HTTP/1.1\r\nHost: www.orvanefrp.localhost\r\nConnection: close\r\n\r\n";

// Milliseconds from connecting to the whole answer of one page request, or
// -1 when it did not come within 20 s.
double pageMs(quint16 port)
{
    QElapsedTimer clock;
    clock.start();
    QSslSocket socket;
    socket.setPeerVerifyMode(QSslSocket::VerifyNone);
    socket.connectToHostEncrypted(
        QStringLiteral("127.0.0.1"), port, QStringLiteral("www.orvanefrp.localhost"));
    if (!socket.waitForEncrypted(20000))
        return -1;
    socket.write(pageRequest);
    QByteArray answer;
    // The request asks for the connection to be closed, so the end of the answer shows as the
    // socket leaving the connected state. Waiting in slices of 100 ms lets the loop check the
    // clock, which has been running since before the handshake.
    while (socket.state() == QAbstractSocket::ConnectedState && clock.elapsed() < 20000) {
        socket.waitForReadyRead(100);
        answer += socket.readAll();
    }
    // Bytes that arrived together with the disconnect may still be buffered after the loop, so
    // they are read before the status is checked. An answer with a status other than 200 also
    // gives -1.
    answer += socket.readAll();
    return answer.startsWith("HTTP/1.1 200") ? clock.nsecsElapsed() / 1e6 : -1;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // The index is p times the count, rounded down and capped at the last value. With 250 values,
    // 0.99 gives 247.5 and so index 247, while 1.0 gives 250, capped to 249, the maximum. Up to
    // 100 values, p99 and the maximum are the same value.
    return values[std::min(
        values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

class Service {
public:
    Service()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ORVANE_APP_GROUP_DIR"), container());
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(VELMUX_SERVICE_PATH),
            { QStringLiteral("--state-dir"), m_dir.path() + QStringLiteral("/state"),
                QStringLiteral("--provider-port"), QStringLiteral("0") });
    }
    ~Service()
    {
        // The process must be gone before the members are destroyed, because the temporary
        // directory it works in is removed with them. This also ends a service that outlasted the
        // wait after SIGTERM.
        process.kill();
        process.waitForFinished(5000);
    }
    QString container() const { return m_dir.path() + QStringLiteral("/group"); }
    std::optional<ProviderSiteEndpoint> waitForSite()
    {
        std::optional<ProviderSiteEndpoint> endpoint;
        const auto published = [&] {
            // Each poll reads the endpoint anew, and the last successful read is what the caller
            // gets. After 20 s without one the result is empty.
            endpoint = ProviderSiteEndpoint::read(ProviderSiteEndpoint::pathIn(container()));
            return endpoint.has_value();
        };
        return QTest::qWaitFor(published, 20000) ? endpoint : std::nullopt;
    }

    QProcess process;

private:
    QTemporaryDir m_dir { QStringLiteral("/tmp/vpb-XXXXXX") };
};

void silentConnections(quint16 port)
{
    std::printf("before any silent connection: page in %.1f ms\n", pageMs(port));
    std::vector<std::unique_ptr<QTcpSocket>> silent;
    for (int i = 0; i < 100; ++i) {
        // These sockets connect but send nothing, not even the start of a TLS handshake. The
        // vector owns them, which keeps them open during the next page request until clear()
        // destroys them.
        silent.push_back(std::make_unique<QTcpSocket>());
        silent.back()->connectToHost(QHostAddress::LocalHost, port);
        silent.back()->waitForConnected(5000);
    }
    std::printf("with 100 silent connections open: page in %.1f ms\n", pageMs(port));
    silent.clear();
    QTest::qWait(100);
    std::printf("after they closed: page in %.1f ms\n", pageMs(port));
}

void hugeBody(quint16 port, qint64 pid)
{
    const long before = residentKiB(pid);
    // Starting from the first reading means the printed growth is never negative, even if memory
    // only shrinks during the upload.
    long peak = before;
    const HugeUpload upload
        = HugeUpload::post(port, 200LL * 1024 * 1024, [&] { peak = std::max(peak, residentKiB(pid)); });
    std::printf("200 MB POST: answered \"%s\", the site closed after %.1f MB of the body were written; "
                "service memory %ld KiB before, peak growth %ld KiB\n",
        upload.statusLine.constData(), static_cast<double>(upload.bodyBytesWritten) / (1024 * 1024), before,
        peak - before);
}

std::vector<double> callLatencies(const VelmuxServiceAsyncClient &client, int seconds)
{
    std::vector<double> latencies;
    QElapsedTimer total;
    total.start();
    while (total.elapsed() < qint64(seconds) * 1000) {
        QElapsedTimer clock;
        clock.start();
        QFuture<Empty> call = client.clearLog(Empty());
        QEventLoop loop;
        // The loop ends on a reply, a failure or after 5 s, and each outcome is recorded as a
        // latency, so a call without an answer counts as about 5000 ms. The handlers are bound to
        // the loop, so a late reply doesn't reach it once it is destroyed.
        call.then(&loop, [&loop](const Empty &) { loop.quit(); }).onFailed(&loop, [&loop] { loop.quit(); });
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        latencies.push_back(clock.nsecsElapsed() / 1e6);
        // Calls run one at a time with this pause between them, so a 2 s run yields about 100 at
        // most.
        QTest::qWait(20);
    }
    return latencies;
}

void printLatencies(const char *when, const std::vector<double> &latencies)
{
    std::printf("gRPC call %s: %zu calls, median %.2f ms, p99 %.2f ms, max %.2f ms\n", when, latencies.size(),
        percentile(latencies, 0.5), percentile(latencies, 0.99), percentile(latencies, 1.0));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Text that isn't a number converts to 0 and is raised to 1 second; without an argument the
    // flood phase lasts 10.
    const int floodSeconds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 10;

    Service service;
    const std::optional<ProviderSiteEndpoint> endpoint = service.waitForSite();
    if (!endpoint) {
        std::fprintf(stderr, "the service published no site\n");
        return 1;
    }
    const qint64 pid = service.process.processId();
    silentConnections(endpoint->port);
    hugeBody(endpoint->port, pid);

    QString error;
    const std::optional<VelmuxServiceAsyncClient> client = VelmuxServiceAsyncClient::open(
        service.container() + QStringLiteral("/Library/Caches/l.sock"), &error);
    if (!client) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    printLatencies("without a flood", callLatencies(*client, 2));
    {
        SiteFlood flood(endpoint->port, 8);
        const long before = residentKiB(pid);
        printLatencies("during a junk flood of 8 connections", callLatencies(*client, floodSeconds));
        std::printf("flood: %.1f MB sent, %d connections closed by the site; service memory %ld -> %ld KiB\n",
            static_cast<double>(flood.bytesSent()) / (1024 * 1024), flood.closedBySite(), before,
            residentKiB(pid));
        std::printf("during the flood: page in %.1f ms\n", pageMs(endpoint->port));

        QElapsedTimer clock;
        clock.start();
        ::kill(static_cast<pid_t>(pid), SIGTERM);
        // The wait is capped at 20 s, so a time near 20000 ms means the service was still running
        // when it expired.
        service.process.waitForFinished(20000);
        std::printf("SIGTERM during the flood: the service ended after %.0f ms (exit code %d)\n",
            clock.nsecsElapsed() / 1e6, service.process.exitCode());
    }
    return 0;
}
