// The component version check across a restart of the real velmux-service
// program: the launcher asks a mismatched service to shut down once, the
// service host starts the next one, and a mismatch that survives the restart
// is reported to the user once.

#include "FakePlatform.h"
#include "LauncherModel.h"
#include "LinuxProcesses.h"
#include "NodeModel.h"
#include "ServiceSocket.h"
#include "TunnelModel.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

class VersionRestartTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mismatchSurvivingARestartIsReportedOnce();
};

void VersionRestartTest::mismatchSurvivingARestartIsReportedOnce()
{
    QTemporaryDir dir(QStringLiteral("/tmp/ovr-XXXXXX"));
    QVERIFY(dir.isValid());
    const QString container = dir.filePath(QStringLiteral("group"));
    // The real process table, narrowed to services of our own container.
    qputenv("ORVANE_APP_GROUP_DIR", container.toLocal8Bit());
    LinuxProcesses processes;

    std::vector<std::unique_ptr<QProcess>> services;
    auto startService = [&] {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ORVANE_APP_GROUP_DIR"), container);
        process->setProcessEnvironment(environment);
        process->setStandardOutputFile(QProcess::nullDevice());
        // Our service, but with an frpc the launcher was not built with.
        process->start(QStringLiteral(VELMUX_SERVICE_PATH),
            { QStringLiteral("--state-dir"), dir.filePath(QStringLiteral("state")),
                QStringLiteral("--service-version"), QStringLiteral("1.4.2"),
                QStringLiteral("--frpc-version"), QStringLiteral("0.50.0") });
        QVERIFY(process->waitForStarted(10000));
        services.push_back(std::move(process));
    };
    auto stopServices = qScopeGuard([&] {
        for (auto &service : services) {
            service->kill();
            service->waitForFinished(5000);
        }
    });

    FakePlatform platform;
    // The service host starts the next service the way the desktop would.
    platform.workspace.onStart = startService;
    platform.serviceSocket = ServiceSocket::pathIn(container);
    Platform facilities = platform.platform();
    facilities.processes = &processes;

    startService();
    LauncherModel model(facilities);
    QSignalSpy connectedChanges(&model.service(), &ServiceMirror::connectedChanged);

    QTRY_VERIFY_WITH_TIMEOUT(model.service().connected(), 20000);
    // The first service was asked to shut down and did so by itself; the
    // launcher was never connected to it.
    QCOMPARE(services.size(), std::size_t(2));
    QCOMPARE(platform.workspace.starts, 1);
    QCOMPARE(services.at(0)->state(), QProcess::NotRunning);
    QCOMPARE(services.at(0)->exitStatus(), QProcess::NormalExit);
    QCOMPARE(services.at(0)->exitCode(), 0);
    QCOMPARE(connectedChanges.count(), 1);
    QCOMPARE(model.service().bundledComponentCheckState(), BundledComponentCheckState::Completed);

    QTRY_COMPARE(platform.alerts.shown.size(), 1);
    QCOMPARE(platform.alerts.shown.at(0).title, QStringLiteral("启动器组件异常"));
    QCOMPARE(platform.alerts.shown.at(0).message,
        QStringLiteral("启动器内置组件版本不匹配，推荐您重启系统以免部分功能无法正常使用。"
                       "若重启系统后仍看到此提示，请联系客服。\n\n"
                       "核心服务: 当前 1.4.2, 预期 1.4.2\n"
                       "frpc: 当前 0.50.0, 预期 0.51.3"));

    // Once reported, later services with other versions are taken as they are.
    services.at(1)->terminate();
    QVERIFY(services.at(1)->waitForFinished(10000));
    QVERIFY(
        !model.service().connected() || QTest::qWaitFor([&] { return !model.service().connected(); }, 10000));
    QTRY_VERIFY_WITH_TIMEOUT(model.service().connected(), 20000);
    QCOMPARE(services.size(), std::size_t(3));
    QCOMPARE(services.at(2)->state(), QProcess::Running);
    QTest::qWait(200);
    QCOMPARE(platform.alerts.shown.size(), 1);
}

QTEST_MAIN(VersionRestartTest)
#include "tst_versionrestart.moc"
