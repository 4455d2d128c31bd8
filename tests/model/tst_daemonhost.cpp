// The service host with a fake process table, workspace and alerts: when it
// starts the service, when it tells the user, and the full shutdown.

#include "DaemonHost.h"
#include "FakePlatform.h"
#include "LauncherModel.h"
#include "NodeModel.h"
#include "TunnelModel.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

namespace {

using namespace std::chrono_literals;

constexpr qint64 servicePid = 4100001;

// The product's intervals shrunk tenfold: every watch round, retry and grace
// keeps its proportions, so what the tests count stays what the user sees.
constexpr DaemonTiming timing { .watchPeriod = 100ms, .exitPoll = 10ms, .exitGrace = 1000ms };

// A span of watch rounds, for waits and limits.
int rounds(double count)
{
    return int(count * timing.watchPeriod.count());
}

// A model without a service socket: it never connects, so only the service
// host acts on the fakes.
struct HostFixture {
    FakePlatform platform;
    std::unique_ptr<LauncherModel> model;

    DaemonHost &start()
    {
        model = std::make_unique<LauncherModel>(platform.platform(), timing);
        return model->daemon();
    }
    void listService(qint64 pid) { platform.processes.running.insert(DaemonHost::serviceExecutable, pid); }
};

} // namespace

class DaemonHostTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void runningServiceIsNotStarted();
    void liveConnectionWithoutProcessStartsNothing();
    void vanishedServiceIsStartedAgain();
    void startFailureAlert_data();
    void startFailureAlert();
    void shutdown_data();
    void shutdown();
};

void DaemonHostTest::runningServiceIsNotStarted()
{
    HostFixture fixture;
    fixture.listService(servicePid);
    DaemonHost &daemon = fixture.start();
    QTRY_COMPARE(daemon.process(), std::optional<qint64>(servicePid));
    QTest::qWait(rounds(2.5));
    QCOMPARE(fixture.platform.workspace.starts, 0);
}

void DaemonHostTest::liveConnectionWithoutProcessStartsNothing()
{
    HostFixture fixture;
    fixture.start();
    fixture.model->service().setConnected(true);
    QTest::qWait(rounds(2.5));
    QCOMPARE(fixture.platform.workspace.starts, 0);
    QVERIFY(fixture.platform.alerts.shown.isEmpty());
}

void DaemonHostTest::vanishedServiceIsStartedAgain()
{
    HostFixture fixture;
    fixture.listService(servicePid);
    // A start that works: the new service shows up in the process table.
    fixture.platform.workspace.onStart = [&] { fixture.listService(servicePid + 1); };
    DaemonHost &daemon = fixture.start();
    QTRY_COMPARE(daemon.process(), std::optional<qint64>(servicePid));

    fixture.platform.processes.remove(servicePid);
    QElapsedTimer sinceGone;
    sinceGone.start();
    QTRY_COMPARE_WITH_TIMEOUT(fixture.platform.workspace.starts, 1, rounds(3));
    QVERIFY(sinceGone.elapsed() < rounds(3));
    QTRY_COMPARE(daemon.process(), std::optional<qint64>(servicePid + 1));
    QTest::qWait(rounds(1.5));
    QCOMPARE(fixture.platform.workspace.starts, 1);
}

void DaemonHostTest::startFailureAlert_data()
{
    QTest::addColumn<QList<int>>("answers"); // 0 重试, 1 忽略, 2 终止
    QTest::addColumn<QString>("startError");
    // Alerts shown so far, as seen by each start in turn.
    QTest::addColumn<QList<qsizetype>>("alertsAtStart");
    QTest::addColumn<int>("terminations");

    QTest::newRow("ignore stops further alerts")
        << QList<int> { 1 } << QString() << QList<qsizetype> { 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1 } << 0;
    QTest::newRow("retry shows it again after five more starts")
        << QList<int> { 0, 1 } << QStringLiteral("cannot execute")
        << QList<qsizetype> { 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2 } << 0;
    QTest::newRow("terminate asks the launcher to quit")
        << QList<int> { 2 } << QString() << QList<qsizetype> { 0, 0, 0, 0, 0, 1 } << 1;
}

void DaemonHostTest::startFailureAlert()
{
    QFETCH(QList<int>, answers);
    QFETCH(QString, startError);
    QFETCH(QList<qsizetype>, alertsAtStart);
    QFETCH(int, terminations);

    HostFixture fixture;
    FakeAlerts &alerts = fixture.platform.alerts;
    alerts.criticalAnswers = answers;
    fixture.platform.workspace.startError = startError;
    QList<qsizetype> seen;
    fixture.platform.workspace.onStart = [&] { seen.append(alerts.shown.size()); };
    DaemonHost &daemon = fixture.start();
    QSignalSpy terminate(&daemon, &DaemonHost::terminateRequested);

    // One start a watch round.
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), alertsAtStart.size(), rounds(30));
    QCOMPARE(seen, alertsAtStart);
    QCOMPARE(alerts.shown.size(), alertsAtStart.last());
    QCOMPARE(terminate.count(), terminations);
    QCOMPARE(alerts.shown.at(0).title, QStringLiteral("守护进程启动失败"));
    QCOMPARE(alerts.shown.at(0).message, QStringLiteral("按 \"忽略\" 屏蔽此提示, \"终止\" 退出启动器"));
    QCOMPARE(alerts.criticalButtons.at(0),
        QStringList({ QStringLiteral("重试"), QStringLiteral("忽略"), QStringLiteral("终止") }));
}

void DaemonHostTest::shutdown_data()
{
    QTest::addColumn<bool>("listed");
    QTest::addColumn<int>("exitsAfterMs"); // -1: never exits
    QTest::addColumn<bool>("forced");

    QTest::newRow("no service") << false << -1 << false;
    QTest::newRow("service exits") << true << 300 << false;
    QTest::newRow("service ignores the request") << true << -1 << true;
}

void DaemonHostTest::shutdown()
{
    QFETCH(bool, listed);
    QFETCH(int, exitsAfterMs);
    QFETCH(bool, forced);

    HostFixture fixture;
    if (listed)
        fixture.listService(servicePid);
    DaemonHost &daemon = fixture.start();
    QTRY_VERIFY(daemon.process().has_value() == listed);
    if (exitsAfterMs >= 0)
        QTimer::singleShot(exitsAfterMs, [&] { fixture.platform.processes.remove(servicePid); });

    const int startsBefore = fixture.platform.workspace.starts;
    QElapsedTimer elapsed;
    elapsed.start();
    bool done = false;
    daemon.setShuttingDown();
    daemon.shutdown([&] { done = true; });
    QTRY_VERIFY_WITH_TIMEOUT(done, rounds(20));
    QVERIFY(daemon.shutdownComplete());
    QCOMPARE(fixture.platform.processes.forced, forced ? QList<qint64> { servicePid } : QList<qint64> {});
    QVERIFY(fixture.platform.processes.terminated.isEmpty());
    if (forced) // after its grace, less a tenth for timer slack
        QVERIFY2(elapsed.elapsed() >= (timing.exitGrace * 9 / 10).count(),
            qPrintable(QString::number(elapsed.elapsed())));

    // Nothing is started behind a shutdown.
    QTest::qWait(rounds(1.5));
    QCOMPARE(fixture.platform.workspace.starts, startsBefore);
}

QTEST_MAIN(DaemonHostTest)
#include "tst_daemonhost.moc"
