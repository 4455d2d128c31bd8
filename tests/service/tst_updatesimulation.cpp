// The demo's software update on its own: what a check finds in each demo
// mode, the download's steps, and when an update may be installed.

#include "UpdateSimulation.h"

#include <QtTest>

#include <memory>

// Lets the enum be used as a column type in the data tables. It has to stand outside any namespace
// and before the first use.
Q_DECLARE_METATYPE(ServiceOptions::DemoUpdate)

namespace {

// An update simulation that writes its log lines down as "<level> <line>"
// and keeps every update it announces.
struct UpdateFixture {
    // The callbacks capture `this`, so the fixture must stay where it was built and not be moved.
    // The simulation is created in the body, when the lists the callbacks write to already exist.
    explicit UpdateFixture(ServiceOptions::DemoUpdate mode)
    {
        ServiceOptions options;
        options.demoUpdate = mode;
        options.serviceVersion = QStringLiteral("9.8.7");
        options.frpcVersion = QStringLiteral("0.1.2");
        options.providerHost = QStringLiteral("provider.example:8443");
        // One millisecond per step brings a whole download well inside the five seconds of
        // waitUntilReady().
        options.simulationStep = std::chrono::milliseconds(1);
        updates = std::make_unique<UpdateSimulation>(options,
            UpdateSimulation::Effects {
                .log =
                    [this](Log::Level level, const QString &line) {
                        log << QString::fromStdString(Log::Level_Name(level)) + QLatin1Char(' ') + line;
                    },
                .announce = [this](const SoftwareUpdate &update) { announced.push_back(update); },
            });
    }

    // The download advances only while the event loop runs, which this wait provides. A test that
    // does not wait sees the state exactly as check() left it.
    bool waitUntilReady()
    {
        return QTest::qWaitFor([&] { return updates->current().status() == SoftwareUpdate::Ready; }, 5000);
    }

    QStringList log;
    std::vector<SoftwareUpdate> announced;
    // Declared last and so destroyed first, while the lists its callbacks write to are still
    // alive.
    std::unique_ptr<UpdateSimulation> updates;
};

} // namespace

class UpdateSimulationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void check_data();
    void check();
    void offeredUpdateDownloadsInSteps();
    void checkDuringADownloadChangesNothing();
    void confirm_data();
    void confirm();
    void haltedDownloadGoesNoFurther();
};

void UpdateSimulationTest::check_data()
{
    QTest::addColumn<ServiceOptions::DemoUpdate>("mode");
    QTest::addColumn<SoftwareUpdate::Status>("status");
    // The expected line includes the level's name, as the fixture's log callback puts it in front.
    QTest::addColumn<QString>("line");
    QTest::newRow("none") << ServiceOptions::DemoUpdate::None << SoftwareUpdate::NoUpdate
                          << QStringLiteral("Info Update check: this is the latest version");
    QTest::newRow("fail") << ServiceOptions::DemoUpdate::Fail << SoftwareUpdate::Failed
                          << QStringLiteral("Warn Update check failed: the update server did not answer");
    QTest::newRow("offer") << ServiceOptions::DemoUpdate::Offer << SoftwareUpdate::Downloading
                           << QStringLiteral("Info Update check: a new version is available; downloading");
}

void UpdateSimulationTest::check()
{
    QFETCH(ServiceOptions::DemoUpdate, mode);
    QFETCH(SoftwareUpdate::Status, status);
    QFETCH(QString, line);
    UpdateFixture fixture(mode);
    // Before any check the versions in use are known, and nothing else.
    QCOMPARE(fixture.updates->current().status(), SoftwareUpdate::NoUpdate);
    QCOMPARE(fixture.updates->current().service_version(), "9.8.7");
    QCOMPARE(fixture.updates->current().frpc_version(), "0.1.2");

    // The answer is there when check() returns, along with exactly one log line and one
    // announcement of the same update.
    const SoftwareUpdate found = fixture.updates->check();
    QCOMPARE(found.status(), status);
    QCOMPARE(found.service_version(), "9.8.7");
    QCOMPARE(fixture.log, QStringList { line });
    QCOMPARE(fixture.announced.size(), 1u);
    // Protobuf messages have no equality operator, so their text forms are compared.
    QCOMPARE(fixture.announced.front().DebugString(), found.DebugString());
    if (status == SoftwareUpdate::Downloading) {
        QCOMPARE(found.download_total(), 24u * 1024 * 1024);
        // Still zero because no event loop has run since the check, so no step could take place.
        QCOMPARE(found.download_completed(), 0u);
        QCOMPARE(found.update_url(), "https://provider.example:8443/download");
        QVERIFY(!found.release_note().empty());
        // A second check behaves differently once a download is under way;
        // checkDuringADownloadChangesNothing() covers that.
        return;
    }
    // Nothing found or a failure: the next check asks again.
    QCOMPARE(fixture.updates->check().status(), status);
    QCOMPARE(fixture.announced.size(), 2u);
    QCOMPARE(fixture.log, (QStringList { line, line }));
}

void UpdateSimulationTest::offeredUpdateDownloadsInSteps()
{
    UpdateFixture fixture(ServiceOptions::DemoUpdate::Offer);
    const quint32 total = fixture.updates->check().download_total();
    QVERIFY(fixture.waitUntilReady());

    // A tenth (rounded down) at each step, each announced, until the whole
    // is there: ready.
    const quint32 tenth = total / 10;
    // The total is 25165824 and a tenth 2516582, so ten steps reach 25165820, four bytes short. An
    // eleventh step is needed, which with the announcement from check() makes 12.
    QCOMPARE(fixture.announced.size(), std::size_t(1 + (total + tenth - 1) / tenth));
    for (std::size_t step = 1; step < fixture.announced.size(); ++step) {
        const SoftwareUpdate &update = fixture.announced[step];
        const bool last = step + 1 == fixture.announced.size();
        // Step 10 gives 25165820 and is still downloading. Step 11 would give 27682402, so it is
        // capped at the total and is the one that reports Ready.
        QCOMPARE(update.download_completed(), std::min<quint32>(total, quint32(step) * tenth));
        QCOMPARE(update.status(), last ? SoftwareUpdate::Ready : SoftwareUpdate::Downloading);
    }
    QCOMPARE(fixture.log.last(), QStringLiteral("Info The update is downloaded and ready to install"));
    // The offer and the completion are logged; the steps between them are only announced.
    QCOMPARE(fixture.log.size(), 2);
    const std::size_t announced = fixture.announced.size();
    // Time for about twenty more steps, to show that the timer stopped once the update was ready.
    QTest::qWait(20);
    QCOMPARE(fixture.announced.size(), announced);
}

void UpdateSimulationTest::checkDuringADownloadChangesNothing()
{
    UpdateFixture fixture(ServiceOptions::DemoUpdate::Offer);
    fixture.updates->check();
    const QStringList log = fixture.log;
    const std::size_t announced = fixture.announced.size();
    // No event loop runs between the two checks, so any difference in the state, the log or the
    // announcements would come from the second check itself.
    const SoftwareUpdate during = fixture.updates->check();
    QCOMPARE(during.DebugString(), fixture.updates->current().DebugString());
    QCOMPARE(fixture.log, log);
    QCOMPARE(fixture.announced.size(), announced);

    QVERIFY(fixture.waitUntilReady());
    const std::size_t ready = fixture.announced.size();
    // A finished download is kept as well: checking again neither starts it over nor announces it.
    QCOMPARE(fixture.updates->check().status(), SoftwareUpdate::Ready);
    QCOMPARE(fixture.announced.size(), ready);
}

void UpdateSimulationTest::confirm_data()
{
    QTest::addColumn<ServiceOptions::DemoUpdate>("mode");
    QTest::addColumn<bool>("check");
    QTest::addColumn<bool>("waitForDownload");
    QTest::addColumn<QString>("error");
    // All four refusals share this message, so the caller is not told whether a check is missing,
    // failed or still downloading.
    const QString nothing = QStringLiteral("当前没有可安装的更新");
    QTest::newRow("never checked") << ServiceOptions::DemoUpdate::Offer << false << false << nothing;
    QTest::newRow("no update") << ServiceOptions::DemoUpdate::None << true << false << nothing;
    QTest::newRow("check failed") << ServiceOptions::DemoUpdate::Fail << true << false << nothing;
    // Differs from the last row only in not waiting: confirm() is called before the first step,
    // with the download at zero.
    QTest::newRow("downloading") << ServiceOptions::DemoUpdate::Offer << true << false << nothing;
    QTest::newRow("ready") << ServiceOptions::DemoUpdate::Offer << true << true << QString();
}

void UpdateSimulationTest::confirm()
{
    QFETCH(ServiceOptions::DemoUpdate, mode);
    QFETCH(bool, check);
    QFETCH(bool, waitForDownload);
    QFETCH(QString, error);
    UpdateFixture fixture(mode);
    if (check)
        fixture.updates->check();
    if (waitForDownload)
        QVERIFY(fixture.waitUntilReady());
    // Drops the lines from the check and the download, so that only what confirm() writes is
    // compared.
    fixture.log.clear();

    const Result<void> confirmed = fixture.updates->confirm();
    // The result and its message must agree: a row without an error text expects success and one
    // log line, the others a refusal that logs nothing.
    QCOMPARE(confirmed.ok(), error.isEmpty());
    QCOMPARE(confirmed.error(), error);
    QCOMPARE(fixture.log,
        error.isEmpty() ? QStringList { "Info Installing the update; the service exits to restart" }
                        : QStringList());
}

void UpdateSimulationTest::haltedDownloadGoesNoFurther()
{
    UpdateFixture fixture(ServiceOptions::DemoUpdate::Offer);
    fixture.updates->check();
    // Called before the event loop has run, so not even the first step may happen.
    fixture.updates->halt();
    QTest::qWait(20);
    QCOMPARE(fixture.announced.size(), 1u);
    // Halting leaves the status as it was; it does not turn into a failure or back into NoUpdate.
    QCOMPARE(fixture.updates->current().status(), SoftwareUpdate::Downloading);
}

QTEST_GUILESS_MAIN(UpdateSimulationTest)
#include "tst_updatesimulation.moc"
