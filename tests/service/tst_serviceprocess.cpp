// Runs the built velmux-service program the way the launcher does.

#include "ServiceHarness.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

#include <csignal>

namespace {

// The program, with its own container and state directory.
class ServiceProcess {
public:
    ServiceProcess(const QString &container, const QString &stateDir, const QStringList &extra = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ORVANE_APP_GROUP_DIR"), container);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(VELMUX_SERVICE_PATH),
            QStringList { QStringLiteral("--state-dir"), stateDir } + extra);
    }
    ~ServiceProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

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
        return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000);
    }

    QProcess process;
    QString output;
};

} // namespace

class ServiceProcessTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void reportsItsVersion();
    void secondInstanceIsRefused();
    void shutdownEndsTheProcess();
    void terminationStopsCleanly();
    void survivesAKill();
    void versionsCanBeOverridden();
    void signedInTunnelsMoveTraffic();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString container() const { return m_dir->path() + QStringLiteral("/group"); }
    QString stateDir() const { return m_dir->path() + QStringLiteral("/state"); }
    QString socketPath() const { return container() + QStringLiteral("/Library/Caches/l.sock"); }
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
    ServiceProcess second(container(), stateDir());
    QVERIFY(second.waitForExit());
    QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
    QVERIFY(second.process.exitCode() != 0);
    QVERIFY2(second.waitForOutput(QStringLiteral("already answering")), qPrintable(second.output));
    QCOMPARE(first.process.state(), QProcess::Running);
    QVERIFY(QFile::exists(socketPath()));
}

void ServiceProcessTest::shutdownEndsTheProcess()
{
    ServiceProcess service(container(), stateDir());
    QVERIFY(service.waitUntilListening());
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
    QCOMPARE(service.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(service.process.exitCode(), 0);
    QVERIFY(!QFile::exists(socketPath()));
}

void ServiceProcessTest::survivesAKill()
{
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
    QVERIFY(QFile::exists(socketPath()));

    ServiceProcess restarted(container(), stateDir(), demo);
    QVERIFY(restarted.waitUntilListening());
    QVERIFY(restarted.output.contains(QStringLiteral("stale socket")));
    const auto connection = client();
    StreamRecorder<StateUpdate> state(connection);
    QVERIFY(state.waitForCount(1));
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

void ServiceProcessTest::signedInTunnelsMoveTraffic()
{
    ServiceProcess service(
        container(), stateDir(), { QStringLiteral("--demo-access-key"), QStringLiteral("k") });
    QVERIFY(service.waitUntilListening());
    const auto connection = client();
    StreamRecorder<TunnelUpdate> tunnels(connection);
    StreamRecorder<StatsUpdate> stats(connection);
    QVERIFY(stats.waitForCount(1));
    LoginRequest login;
    login.set_token("k");
    QVERIFY(succeeded(await(connection.login(login))));
    QVERIFY(
        tunnels.waitForMessage([](const TunnelUpdate &u) { return u.tunnel().state() == Tunnel::RUNNING; }));
    const int id = std::find_if(tunnels.messages.begin(), tunnels.messages.end(),
        [](const TunnelUpdate &u) { return u.tunnel().state() == Tunnel::RUNNING; })
                       ->tunnel()
                       .id();
    const auto uploaded = [&] {
        const auto &last = stats.messages.back().tunnels();
        return last.contains(id) ? last.at(id).total_ul() : 0;
    };
    QVERIFY(QTest::qWaitFor([&] { return uploaded() > 0; }, 10000));
    const auto before = uploaded();
    QVERIFY(QTest::qWaitFor([&] { return uploaded() > before; }, 10000));
}

QTEST_GUILESS_MAIN(ServiceProcessTest)
#include "tst_serviceprocess.moc"
