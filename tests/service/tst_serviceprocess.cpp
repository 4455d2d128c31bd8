// Runs the built velmux-service program the way the launcher does.

#include "HugeUpload.h"
#include "ProviderSiteEndpoint.h"
#include "ServiceHarness.h"
#include "ServiceState.h"
#include "SiteCertificate.h"
#include "SiteFlood.h"
#include "StateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <csignal>
#include <unistd.h>

namespace {

// Demo nodes of this test's own, so its tunnels' ports never meet those of
// a test beside it.
const QHostAddress nodeAddress = ServiceHarness::nextNodeAddress();

// The program, with its own container and state directory.
class ServiceProcess {
public:
    // typed: when given, the program runs without a terminal (in a session
    // of its own) and reads this on its standard input.
    ServiceProcess(const QString &container, const QString &stateDir, const QStringList &extra = {},
        const QByteArray &typed = {})
    {
        // The program gets the test's own environment plus this one variable, which tells it where
        // its container is, so services given the same path compete for the same socket.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ORVANE_APP_GROUP_DIR"), container);
        process.setProcessEnvironment(environment);
        // Standard error and standard output arrive as one stream, so waitForOutput() finds a
        // message whichever of the two it was written to.
        process.setProcessChannelMode(QProcess::MergedChannels);
        // setsid() runs in the child before the program is loaded. The new session has no
        // controlling terminal, so a prompt cannot reach the developer's and standard input is all
        // that is left to read. The modifier has to be set before start().
        if (!typed.isEmpty()) {
            process.setChildProcessModifier([] { ::setsid(); });
            // Closing the channel after the write gives the program an end of file behind the
            // typed bytes, so a second read from its input would not block.
            QObject::connect(&process, &QProcess::started, &process, [this, typed] {
                process.write(typed);
                process.closeWriteChannel();
            });
        }
        // Any free port for the provider site unless the test names one (the
        // last value given wins): tests run in parallel.
        process.start(QStringLiteral(VELMUX_SERVICE_PATH),
            QStringList { QStringLiteral("--state-dir"), stateDir, QStringLiteral("--provider-port"),
                QStringLiteral("0"), QStringLiteral("--node-address"), nodeAddress.toString() }
                + extra);
    }
    // A failed QVERIFY returns from the test at once, and this is then what ends the service. The
    // wait reaps the killed child before the QProcess member is destroyed.
    ~ServiceProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    // Collects everything read so far in output, so text that arrived together with an earlier
    // match is still found later. It also works after the program has exited, because QProcess
    // keeps unread output. Returns false after 10 seconds.
    bool waitForOutput(const QString &text)
    {
        return QTest::qWaitFor(
            [&] {
                output += QString::fromUtf8(process.readAll());
                return output.contains(text);
            },
            10000);
    }
    bool waitUntilListening() { return waitForOutput(QStringLiteral("listening on")); }
    bool waitForExit()
    {
        // qWaitFor runs the event loop, through which QProcess learns of the exit. Nothing is read
        // here, so the last output still has to be fetched by the caller.
        return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000);
    }

    QProcess process;
    QString output;
};

} // namespace

// Each test starts one or more services on a container and state directory inside a fresh
// temporary directory, then judges them from outside: by exit code, printed output, files left
// behind and the answers a client gets.
class ServiceProcessTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row, so no test sees files of
    // another.
    void init();
    void reportsItsVersion();
    void secondInstanceIsRefused();
    void servicesStartedTogetherLeaveOne_data();
    void servicesStartedTogetherLeaveOne();
    void shutdownEndsTheProcess();
    void terminationStopsCleanly();
    void terminationDuringASiteFloodStops();
    void hugeBodyIsRefusedUnread();
    void survivesAKill();
    void versionsCanBeOverridden();
    void killedServiceLeavesItsPortsToTheNext();
    void providerPortCanBeChosen();
    void badProviderPortIsRefused();
    void encryptedSiteKeyIsReplacedWithoutAsking();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString container() const { return m_dir->path() + QStringLiteral("/group"); }
    QString stateDir() const { return m_dir->path() + QStringLiteral("/state"); }
    // Unix socket paths are limited to about a hundred bytes. With the 15 characters of
    // /tmp/vsp-XXXXXX in front, this one comes to 43; a deep temporary directory could exceed the
    // limit.
    QString socketPath() const { return container() + QStringLiteral("/Library/Caches/l.sock"); }
    // Where the service says its provider site is, if it says so.
    std::optional<ProviderSiteEndpoint> publishedSite() const
    {
        return ProviderSiteEndpoint::read(ProviderSiteEndpoint::pathIn(container()));
    }
    // Opens a new connection on each call. The service must have announced itself first, as before
    // that there may be no socket to open.
    VelmuxServiceAsyncClient client() const
    {
        QString error;
        return *VelmuxServiceAsyncClient::open(socketPath(), &error);
    }
};

void ServiceProcessTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/vsp-XXXXXX"));
    QVERIFY(m_dir->isValid());
}

void ServiceProcessTest::reportsItsVersion()
{
    // A plain QProcess without container or state directory: the version has to be printed by a
    // program that needs neither, and on standard output, which merged channels could not show.
    QProcess process;
    process.start(QStringLiteral(VELMUX_SERVICE_PATH), { QStringLiteral("--version") });
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(
        QString::fromUtf8(process.readAllStandardOutput()).contains(QStringLiteral(ORVANE_SERVICE_VERSION)));
}

void ServiceProcessTest::secondInstanceIsRefused()
{
    ServiceProcess first(container(), stateDir());
    QVERIFY(first.waitUntilListening());
    // A state directory of its own that does not exist yet shows whether the
    // refused service touched it.
    const QString secondStateDir = m_dir->path() + QStringLiteral("/state2");
    ServiceProcess second(container(), secondStateDir);
    QVERIFY(second.waitForExit());
    QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
    // Exit code 3 stands for another instance holding the container; a bad option gives 2 and a
    // clean stop 0.
    QCOMPARE(second.process.exitCode(), 3);
    QVERIFY2(second.waitForOutput(QStringLiteral("already running")), qPrintable(second.output));
    QVERIFY(!QFileInfo::exists(secondStateDir));
    QCOMPARE(first.process.state(), QProcess::Running);
    // The first service must still answer on its socket, which shows that the refused one did not
    // remove or replace the file. The temporary client lives until the end of the full expression,
    // so it outlasts the await.
    QVERIFY(succeeded(await(client().clearLog(Empty()))));
}

void ServiceProcessTest::servicesStartedTogetherLeaveOne_data()
{
    QTest::addColumn<int>("services");
    QTest::newRow("two") << 2;
    QTest::newRow("three") << 3;
}

void ServiceProcessTest::servicesStartedTogetherLeaveOne()
{
    // Two starts at once happen for real: the session's autostart entry and a
    // launcher's service host. The winner must be the only one left, and
    // nobody may have written the state files behind its back.
    QFETCH(int, services);
    // Which service wins depends on timing, so one round proves little. The state directory is
    // kept across the rounds, so damage done in one shows in that round's checks or a later one.
    constexpr int rounds = 20;
    QVERIFY(QDir().mkpath(stateDir()));
    ServiceState seeded = ServiceState::fresh();
    // This value is the marker: every round looks for it both in the state the winner streams and
    // in the file left on disk.
    seeded.config.set_frpc_log_level("debug");
    const StateFile stateFile(stateDir() + QStringLiteral("/state.json"));
    // write() returns an error text, which is empty on success.
    QVERIFY(stateFile.write(seeded.toJson()).isEmpty());

    for (int round = 0; round < rounds; ++round) {
        const QByteArray label = "round " + QByteArray::number(round);
        // Taken from the disk before anything starts. Round 0 finds no socket and ends with
        // SIGTERM, which removes it; round 1 ends with a kill, which leaves it, so round 2 is the
        // first to expect a stale one.
        const bool leftoverSocket = QFile::exists(socketPath());
        // Held by pointer because a ServiceProcess cannot be moved: it contains a QProcess, and
        // its started handler captures this.
        std::vector<std::unique_ptr<ServiceProcess>> started;
        started.reserve(services);
        for (int i = 0; i < services; ++i)
            started.push_back(std::make_unique<ServiceProcess>(container(), stateDir()));
        // A process that is still starting counts as running, so the wait below cannot end before
        // the losers have really exited.
        const auto running
            = [](const auto &service) { return service->process.state() != QProcess::NotRunning; };
        QVERIFY2(QTest::qWaitFor(
                     [&] { return std::count_if(started.begin(), started.end(), running) <= 1; }, 10000),
            label.constData());
        const auto winner = std::find_if(started.begin(), started.end(), running);
        // The wait above is also satisfied when no service is left, so the winner's existence
        // needs a check of its own.
        QVERIFY2(winner != started.end(), label.constData());
        for (const auto &service : started) {
            if (service == *winner)
                continue;
            // Nothing has read from the losers before, so this is their complete output.
            const QByteArray output = label + ": " + service->process.readAll();
            QVERIFY2(
                service->process.exitStatus() == QProcess::NormalExit && service->process.exitCode() == 3,
                output.constData());
            // Never looked at the socket, so it has nothing to say about it.
            QVERIFY2(!output.contains(QFile::encodeName(socketPath())), output.constData());
        }

        QVERIFY2((*winner)->waitUntilListening(), label.constData());
        // Compared both ways: the message must appear after a kill and must be absent after a
        // clean stop. The output holds what was read by the time the service was listening, so the
        // message has to come by then.
        QCOMPARE((*winner)->output.contains(QStringLiteral("stale socket")), leftoverSocket);
        const auto connection = client();
        StreamRecorder<StateUpdate> state(connection);
        QVERIFY2(state.waitForCount(1), label.constData());
        QCOMPARE(state.messages.front().config().frpc_log_level(), "debug");
        QCOMPARE((*winner)->process.state(), QProcess::Running);

        // Every other winner is killed outright, so that the next round starts
        // at once on the socket file it left behind.
        if (round % 2 == 0)
            ::kill(static_cast<pid_t>((*winner)->process.processId()), SIGTERM);
        else
            (*winner)->process.kill();
        // The files may only be examined once the last process that could write them is gone.
        QVERIFY2((*winner)->waitForExit(), label.constData());

        // The list is exact and includes hidden files, so a leftover temporary file would fail it
        // too. QDir sorts by name, which gives the order expected here.
        QCOMPARE(QDir(stateDir()).entryList(QDir::Files | QDir::Hidden),
            QStringList({ "provider-site.pem", "state.json" }));
        QString error;
        const std::optional<QByteArray> contents = stateFile.read(&error);
        QVERIFY2(contents && error.isEmpty(), label.constData());
        const std::optional<ServiceState> kept = ServiceState::fromJson(*contents, &error);
        QVERIFY2(kept, qPrintable(error));
        QCOMPARE(kept->config.frpc_log_level(), "debug");
    }
}

void ServiceProcessTest::shutdownEndsTheProcess()
{
    ServiceProcess service(container(), stateDir());
    QVERIFY(service.waitUntilListening());
    // The call must be answered before the process ends; a connection dropped without a reply
    // would fail here.
    QVERIFY(succeeded(await(client().shutdown(Empty()))));
    QVERIFY(service.waitForExit());
    QCOMPARE(service.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(service.process.exitCode(), 0);
    QVERIFY(!QFile::exists(socketPath()));
}

void ServiceProcessTest::terminationStopsCleanly()
{
    ServiceProcess service(container(), stateDir());
    QVERIFY(service.waitUntilListening());
    ::kill(static_cast<pid_t>(service.process.processId()), SIGTERM);
    QVERIFY(service.waitForExit());
    // A process that dies of an unhandled SIGTERM is reported by Qt as CrashExit, so NormalExit
    // shows that the service caught the signal and left by itself.
    QCOMPARE(service.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(service.process.exitCode(), 0);
    QVERIFY(!QFile::exists(socketPath()));
}

// Clients flooding the provider site keep neither the service's calls nor
// its end waiting: the site has a thread of its own.
void ServiceProcessTest::terminationDuringASiteFloodStops()
{
    ServiceProcess service(container(), stateDir());
    // The site's own line is awaited instead of the listening one, because the endpoint is read
    // right afterwards.
    QVERIFY(service.waitForOutput(QStringLiteral("Provider site on")));
    const std::optional<ProviderSiteEndpoint> endpoint = publishedSite();
    QVERIFY(endpoint);

    SiteFlood flood(endpoint->port, 8);
    // More than 20 closed connections show that the flood is under way before the call and the
    // signal are sent. It lasts until the end of the test, so the service has to stop in the
    // middle of it.
    QVERIFY(QTest::qWaitFor([&] { return flood.closedBySite() > 20; }, 20000));
    QVERIFY(succeeded(await(client().clearLog(Empty()))));
    ::kill(static_cast<pid_t>(service.process.processId()), SIGTERM);
    QVERIFY(service.waitForExit());
    QCOMPARE(service.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(service.process.exitCode(), 0);
    QVERIFY(!QFile::exists(socketPath()));
}

// A client announcing and sending 200 MB gets its refusal at once, and the
// service never holds the body: its memory hardly moves.
void ServiceProcessTest::hugeBodyIsRefusedUnread()
{
    ServiceProcess service(container(), stateDir());
    QVERIFY(service.waitForOutput(QStringLiteral("Provider site on")));
    const std::optional<ProviderSiteEndpoint> endpoint = publishedSite();
    QVERIFY(endpoint);
    const qint64 pid = service.process.processId();
    // Resident memory from the kernel's status file. For a line "VmRSS:   5120 kB" the six
    // characters of the label are skipped, the rest is trimmed to "5120 kB", and the first word
    // gives 5120.
    const auto residentKiB = [pid] {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        const QByteArray text = status.open(QIODevice::ReadOnly) ? status.readAll() : QByteArray();
        const qsizetype at = text.indexOf("VmRSS:");
        return text.mid(at + 6, text.indexOf('\n', at) - at - 6).trimmed().split(' ').first().toLong();
    };
    const long before = residentKiB();
    // The peak never falls, so memory taken for a moment and released before the end still counts.
    long peak = before;
    constexpr qint64 size = 200LL * 1024 * 1024;
    const HugeUpload upload
        = HugeUpload::post(endpoint->port, size, [&] { peak = std::max(peak, residentKiB()); });
    QCOMPARE(upload.statusLine, QByteArray("HTTP/1.1 405 Method Not Allowed"));
    // Fewer bytes written than the 209715200 announced means the client was stopped before it had
    // sent the whole body.
    QVERIFY(upload.bodyBytesWritten < size);
    // The allowance is 16 MiB, less than a tenth of the body, so a service that buffered the
    // upload would exceed it while ordinary growth fits.
    QVERIFY2(
        peak - before < long(16) * 1024, qPrintable(QStringLiteral("grew by %1 KiB").arg(peak - before)));
}

void ServiceProcessTest::survivesAKill()
{
    // Both runs accept the same demo key, so the second one can honour the login saved by the
    // first.
    const QStringList demo { QStringLiteral("--demo-access-key"), QStringLiteral("process-key") };
    {
        ServiceProcess service(container(), stateDir(), demo);
        QVERIFY(service.waitUntilListening());
        LoginRequest login;
        login.set_token("process-key");
        QVERIFY(succeeded(await(client().login(login))));
        service.process.kill(); // no chance to clean up
        QVERIFY(service.waitForExit());
    }
    // The kill left the socket file behind; this is the precondition for the stale socket message
    // expected below.
    QVERIFY(QFile::exists(socketPath()));

    ServiceProcess restarted(container(), stateDir(), demo);
    QVERIFY(restarted.waitUntilListening());
    QVERIFY(restarted.output.contains(QStringLiteral("stale socket")));
    const auto connection = client();
    StreamRecorder<StateUpdate> state(connection);
    QVERIFY(state.waitForCount(1));
    // No login is sent to the restarted service, so this status can only come from the state the
    // killed one had already saved.
    QCOMPARE(state.messages.front().user().status(), User::LoggedIn);
    QVERIFY(!restarted.output.contains(QStringLiteral("process-key")));
}

void ServiceProcessTest::versionsCanBeOverridden()
{
    ServiceProcess service(container(), stateDir(),
        { QStringLiteral("--service-version"), QStringLiteral("0.0.1"), QStringLiteral("--frpc-version"),
            QStringLiteral("0.0.2") });
    QVERIFY(service.waitUntilListening());
    const auto result = await(client().checkUpdate(Empty()));
    QVERIFY(succeeded(result));
    QCOMPARE(std::get<SoftwareUpdate>(result).service_version(), "0.0.1");
    QCOMPARE(std::get<SoftwareUpdate>(result).frpc_version(), "0.0.2");
}

// A killed service cleans nothing up: the kernel closes its sockets, and a
// new service binds the same ports at once, while connections of the old
// one still linger.
void ServiceProcessTest::killedServiceLeavesItsPortsToTheNext()
{
    const QStringList demo { QStringLiteral("--demo-access-key"), QStringLiteral("k") };
    QTcpServer local;
    QVERIFY(local.listen(QHostAddress::LocalHost));
    constexpr quint16 remotePort = 24100;
    const auto waitRunning = [](StreamRecorder<TunnelUpdate> &tunnels, const std::string &name) {
        return tunnels.waitForMessage([&name](const TunnelUpdate &u) {
            return u.tunnel().name() == name && u.tunnel().state() == Tunnel::RUNNING;
        });
    };
    // Connects to the tunnel's public port, accepts the far end at the local server and waits for
    // one byte to come through, which proves the whole path. The byte is buffered until qWaitFor
    // runs the event loop. Returns the open visitor, or null on failure.
    const auto visit = [&] {
        auto visitor = std::make_unique<QTcpSocket>();
        visitor->connectToHost(nodeAddress, remotePort);
        if (!local.waitForNewConnection(10000))
            return std::unique_ptr<QTcpSocket>();
        visitor->write("?");
        QTcpSocket *service = local.nextPendingConnection();
        return QTest::qWaitFor([&] { return service->bytesAvailable() == 1; }, 10000) ? std::move(visitor)
                                                                                      : nullptr;
    };

    ServiceProcess first(container(), stateDir(), demo);
    QVERIFY(first.waitUntilListening());
    std::unique_ptr<QTcpSocket> lingering;
    {
        const auto connection = client();
        StreamRecorder<TunnelUpdate> tunnels(connection);
        // A first message shows that the subscription stands before the tunnel is added, so its
        // change to running is not missed.
        QVERIFY(tunnels.waitForCount(1));
        LoginRequest login;
        login.set_token("k");
        QVERIFY(succeeded(await(connection.login(login))));
        Tunnel tunnel;
        tunnel.set_node(1);
        tunnel.set_name("web-demo");
        tunnel.set_type("tcp");
        tunnel.set_local_ip("127.0.0.1");
        tunnel.set_local_port(local.serverPort());
        // The remote port is fixed rather than picked by the system, since the second service must
        // bind exactly the port the first one held.
        tunnel.set_remote(std::to_string(remotePort));
        tunnel.set_enabled(true);
        TunnelUpdate add;
        add.set_action(TunnelUpdate::Add);
        *add.mutable_tunnel() = tunnel;
        QVERIFY(succeeded(await(connection.updateTunnel(add))));
        QVERIFY(waitRunning(tunnels, "web-demo"));
        // Kept open beyond this block, so the first service is killed with a live connection on
        // the port.
        lingering = visit();
        QVERIFY(lingering);
        connection.close();
    }
    ::kill(static_cast<pid_t>(first.process.processId()), SIGKILL);
    // Without this wait the next service could find the first still running and be refused, or
    // find its ports still taken.
    QVERIFY(first.waitForExit());

    // The next service signs in from the saved state and starts the tunnel
    // on the same port.
    ServiceProcess second(container(), stateDir(), demo);
    QVERIFY(second.waitUntilListening());
    const auto connection = client();
    StreamRecorder<TunnelUpdate> tunnels(connection);
    QVERIFY(waitRunning(tunnels, "web-demo"));
    // The local server has been listening all along, so this visit succeeds only if the second
    // service forwards the same port again.
    QVERIFY(visit());
}

// Supplies main() with a QCoreApplication and no GUI, so the tests need no display but still have
// the event loop that QProcess and the sockets rely on.
QTEST_GUILESS_MAIN(ServiceProcessTest)
void ServiceProcessTest::providerPortCanBeChosen()
{
    quint16 port = 0;
    {
        // The probe closes at the end of this block, which frees the port before the service tries
        // to bind it.
        QTcpServer probe; // a port that was free a moment ago
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    ServiceProcess service(
        container(), stateDir(), { QStringLiteral("--provider-port"), QString::number(port) });
    QVERIFY(service.waitForOutput(QStringLiteral("Provider site on 127.0.0.1:%1").arg(port)));
    const std::optional<ProviderSiteEndpoint> endpoint = publishedSite();
    QVERIFY(endpoint);
    // The published endpoint must agree with the printed one, as clients go by the file.
    QCOMPARE(endpoint->port, port);
}

void ServiceProcessTest::badProviderPortIsRefused()
{
    // One above the largest port, 65535. Cut to 16 bits it would become 0, which means any free
    // port, and the service would start as if nothing were wrong.
    ServiceProcess service(
        container(), stateDir(), { QStringLiteral("--provider-port"), QStringLiteral("65536") });
    QVERIFY(service.waitForExit());
    QCOMPARE(service.process.exitCode(), 2);
    // waitForExit() reads nothing, so the message is still waiting in the process.
    service.output += QString::fromUtf8(service.process.readAll());
    QVERIFY(service.output.contains(QStringLiteral("--provider-port needs a port number")));
    QVERIFY(!QFile::exists(socketPath()));
}

void ServiceProcessTest::encryptedSiteKeyIsReplacedWithoutAsking()
{
    // The fingerprint as the service publishes it, not as seen in a TLS handshake; empty when no
    // endpoint is published.
    const auto servedFingerprint = [this] {
        const std::optional<ProviderSiteEndpoint> endpoint = publishedSite();
        return endpoint ? endpoint->certificateSha256 : QString();
    };
    QString first;
    {
        // The first run creates the key and certificate. Leaving the block kills the service, so
        // the file can be rewritten without it running.
        ServiceProcess service(container(), stateDir());
        QVERIFY(service.waitForOutput(QStringLiteral("Provider site on")));
        first = servedFingerprint();
        QVERIFY(!first.isEmpty());
    }

    // The same key and certificate, the key now under a pass phrase: a file
    // the service never writes. Whoever could answer a prompt (here the
    // program's input, as there is no terminal) must not be asked.
    const StateFile pemFile(stateDir() + QStringLiteral("/provider-site.pem"));
    QString error;
    const std::optional<QByteArray> pem = pemFile.read(&error);
    QVERIFY(pem);
    const std::optional<SiteCertificate> kept = SiteCertificate::fromPem(*pem);
    QVERIFY(kept);
    QCOMPARE(pemFile.write(kept->key.toPem("secret") + kept->certificate.toPem()), QString());

    // The typed line is the right pass phrase. A service that read it could unlock the key and
    // keep the old certificate, which the comparison of fingerprints at the end would reveal.
    ServiceProcess service(container(), stateDir(), {}, "secret\n");
    QVERIFY(service.waitForOutput(QStringLiteral("Provider site on")));
    QVERIFY2(!service.output.contains(QStringLiteral("pass phrase")), qPrintable(service.output));
    const QString second = servedFingerprint();
    QVERIFY(!second.isEmpty());
    // The certificate in the file was left unchanged, so a different fingerprint means the service
    // made a new one instead of using the locked key.
    QVERIFY(second != first);
}

#include "tst_serviceprocess.moc"
