// One TCP tunnel of the built velmux-service on loopback: throughput
// against a direct connection to the same local service, then 200 visitors
// at once, with the service's gRPC answers timed meanwhile.

#include "CpuTime.h"
#include "VelmuxServiceAsyncClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr const char *nodeAddress = "127.79.0.1";
constexpr quint16 remotePort = 24200;
constexpr qint64 mebibyte = qint64(1024) * 1024;

// Returns a connected blocking socket that the caller must close, or -1 with nothing left open.
int connectTo(const char *address, quint16 port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &to.sin_addr);
    if (::connect(socket, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

// The local service: takes everything a visitor sends and, when the
// visitor stops sending, answers with how many bytes it got. One thread
// per connection, so it is never the slow end.
class Sink {
public:
    // Listens before the acceptor thread starts, so once the constructor returns the port is known
    // and visitors can already queue.
    Sink()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in any {};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // getsockname reads this as the buffer size and overwrites it with the length used.
        socklen_t length = sizeof any;
        // Loopback with a port of the system's choice cannot be refused; were
        // it, the port read back below is 0 and the runs fail to connect.
        static_cast<void>(::bind(m_listener, reinterpret_cast<sockaddr *>(&any), sizeof any));
        ::listen(m_listener, 512);
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&any), &length);
        port = ntohs(any.sin_port);
        m_acceptor = std::thread([this] {
            // Ends when accept fails, which the destructor brings about by shutting the listener
            // down.
            for (int connection; (connection = ::accept(m_listener, nullptr, nullptr)) >= 0;) {
                const std::lock_guard lock(m_mutex);
                m_readers.emplace_back([connection] {
                    // Static storage keeps 256 KiB off the thread's stack, and thread_local gives
                    // each reader its own buffer.
                    static thread_local char chunk[256 * 1024];
                    qint64 total = 0;
                    // recv returns 0 once the visitor shuts down its sending side; that is what
                    // ends the count and triggers the answer.
                    for (ssize_t got; (got = ::recv(connection, chunk, sizeof chunk, 0)) > 0;)
                        total += got;
                    ::send(connection, &total, sizeof total, MSG_NOSIGNAL);
                    ::close(connection);
                });
            }
        });
    }
    ~Sink()
    {
        ::shutdown(m_listener, SHUT_RDWR); // wakes the acceptor
        // Joined before the listener is closed, so accept never runs on a reused descriptor
        // number, and before the readers are walked, so the list no longer grows.
        m_acceptor.join();
        ::close(m_listener);
        for (std::thread &reader : m_readers)
            reader.join();
    }

    quint16 port = 0;

private:
    int m_listener;
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<std::thread> m_readers;
};

// Sends bytes, stops sending and waits for the count; true when all arrived.
bool sendThrough(const char *address, quint16 port, qint64 bytes)
{
    // Only the number of bytes is checked at the other end, so the content can stay zero.
    static thread_local char chunk[256 * 1024] {};
    const int socket = connectTo(address, port);
    if (socket < 0)
        return false;
    for (qint64 left = bytes; left > 0;) {
        // send may take less than it was offered, so only what it took is subtracted. A failure
        // leaves the loop early, and the count then falls short of bytes.
        const ssize_t sent = ::send(socket, chunk, std::min<qint64>(left, sizeof chunk), MSG_NOSIGNAL);
        if (sent <= 0)
            break;
        left -= sent;
    }
    ::shutdown(socket, SHUT_WR);
    qint64 received = -1;
    // MSG_WAITALL gathers the eight bytes even if they arrive in pieces. They are in host byte
    // order, as both ends live in this process.
    const bool answered = ::recv(socket, &received, sizeof received, MSG_WAITALL) == sizeof received;
    ::close(socket);
    return answered && received == bytes;
}

// The clock covers connecting and waiting for the count, so bytes merely buffered on the way do
// not count as delivered. For example, 512 MiB in 0.25 s gives 2048; a failed run gives 0, which
// never wins the maximum in main.
double mebibytesPerSecond(const char *address, quint16 port, qint64 bytes)
{
    QElapsedTimer clock;
    clock.start();
    if (!sendThrough(address, port, bytes))
        return 0;
    return static_cast<double>(bytes) / mebibyte / (clock.nsecsElapsed() / 1e9);
}

// Keeps the event loop running for up to 10 s. True means the call has ended, not that it
// succeeded.
template<class Reply> bool wait(const QFuture<Reply> &future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, 10000);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Declared before the process, so it is removed after it: on an early return QProcess's
    // destructor first kills the service. The short prefix also keeps the socket path at 43
    // characters, within the 108 bytes Linux allows.
    QTemporaryDir dir(QStringLiteral("/tmp/vbf-XXXXXX"));
    QProcess service;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORVANE_APP_GROUP_DIR"), dir.path() + QStringLiteral("/group"));
    service.setProcessEnvironment(environment);
    // The access key must equal the login token below, and the node address must be the one the
    // visitors dial.
    service.start(QStringLiteral(VELMUX_SERVICE_PATH),
        { QStringLiteral("--state-dir"), dir.path() + QStringLiteral("/state"),
            QStringLiteral("--demo-access-key"), QStringLiteral("bench-key"),
            QStringLiteral("--provider-port"), QStringLiteral("0"), QStringLiteral("--node-address"),
            QString::fromLatin1(nodeAddress) });
    const QString socket = dir.path() + QStringLiteral("/group/Library/Caches/l.sock");
    if (!QTest::qWaitFor([&] { return QFile::exists(socket); }, 10000)) {
        std::puts("the service did not start");
        return 1;
    }
    QString error;
    auto client = VelmuxServiceAsyncClient::open(socket, &error);
    LoginRequest login;
    login.set_token("bench-key");
    // Must exist before the tunnel is described, since its port goes into the message.
    Sink sink;
    Tunnel tunnel;
    tunnel.set_node(1);
    tunnel.set_name("bench");
    tunnel.set_type("tcp");
    tunnel.set_local_ip("127.0.0.1");
    tunnel.set_local_port(sink.port);
    tunnel.set_remote(std::to_string(remotePort));
    tunnel.set_enabled(true);
    TunnelUpdate add;
    add.set_action(TunnelUpdate::Add);
    *add.mutable_tunnel() = tunnel;
    // Evaluated left to right: log in, add the tunnel, then retry an empty transfer. Sending 0
    // bytes succeeds only when the count 0 comes back, which proves the whole path to the sink and
    // back.
    if (!wait(client->login(login)) || !wait(client->updateTunnel(add))
        || !QTest::qWaitFor([] { return sendThrough(nodeAddress, remotePort, 0); }, 10000)) {
        std::puts("the tunnel did not start");
        return 1;
    }

    // Interleaved rounds, best of each, so a busy moment of the machine
    // does not decide the ratio.
    constexpr qint64 oneBytes = 512 * mebibyte;
    double direct = 0;
    double tunnelled = 0;
    for (int round = 0; round < 3; ++round) {
        direct = std::max(direct, mebibytesPerSecond("127.0.0.1", sink.port, oneBytes));
        tunnelled = std::max(tunnelled, mebibytesPerSecond(nodeAddress, remotePort, oneBytes));
    }
    std::printf("one connection, %lld MiB: direct %.0f MiB/s, through the tunnel %.0f MiB/s, ratio %.2f\n",
        oneBytes / mebibyte, direct, tunnelled, direct > 0 ? tunnelled / direct : 0.0);

    // 200 visitors at once, while the launcher's calls are answered.
    constexpr int visitors = 200;
    constexpr qint64 eachBytes = 4 * mebibyte;
    for (const auto &[name, address, port] : { std::tuple("direct", "127.0.0.1", sink.port),
             std::tuple("through the tunnel", nodeAddress, remotePort) }) {
        // The process's CPU time is cumulative, so each run reports the difference.
        const double cpuBefore = cpuSeconds(service.processId());
        std::atomic<int> complete = 0;
        // Starts at the full number rather than being counted up by the threads, so the loop below
        // cannot see 0 before they have begun.
        std::atomic<int> running = visitors;
        QElapsedTimer clock;
        clock.start();
        std::vector<std::thread> load;
        load.reserve(visitors);
        for (int i = 0; i < visitors; ++i) {
            // address and port are copied into each thread; the rest is captured by reference,
            // which holds because the threads are joined before this pass ends.
            load.emplace_back([&, address = address, port = port] {
                complete += sendThrough(address, port, eachBytes) ? 1 : 0;
                --running;
            });
        }
        std::vector<double> latencies;
        // One call at a time, back to back, until the last visitor is done. A call that does not
        // finish within 10 s adds no latency.
        while (running > 0) {
            QElapsedTimer call;
            call.start();
            if (wait(client->checkUpdate(Empty())))
                latencies.push_back(call.nsecsElapsed() / 1e6);
        }
        for (std::thread &thread : load)
            thread.join();
        const double seconds = clock.nsecsElapsed() / 1e9;
        // Sorted so the middle entry is the median and the last the maximum; with 4 calls the
        // median is the third.
        std::sort(latencies.begin(), latencies.end());
        std::printf("%d connections x %lld MiB %s: %d complete in %.2f s, %.0f MiB/s; service CPU %.2f s; "
                    "gRPC call during it: median %.1f ms, max %.1f ms (%zu calls)\n",
            visitors, eachBytes / mebibyte, name, complete.load(), seconds,
            static_cast<double>(visitors * eachBytes) / mebibyte / seconds,
            cpuSeconds(service.processId()) - cpuBefore,
            latencies.empty() ? 0 : latencies[latencies.size() / 2], latencies.empty() ? 0 : latencies.back(),
            latencies.size());
    }
    client->close();
    // Asks the service to exit; should it outlast the wait, QProcess's destructor kills it.
    service.terminate();
    service.waitForFinished(10000);
    return 0;
}
