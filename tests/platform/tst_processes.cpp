// Finding and ending processes of our installation through /proc.
#include "LinuxProcesses.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

namespace {

// The container variables this test sets or clears in its own process. cleanup restores exactly
// these, so a further variable changed by a test has to be listed here or it leaks into the tests
// after it.
const QStringList containerVariables
    = { QStringLiteral("ORVANE_APP_GROUP_DIR"), QStringLiteral("XDG_DATA_HOME"), QStringLiteral("HOME") };

} // namespace

class TestProcesses : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // A copy of sleep carrying the service's name, so that the running executable has that name
    // and other sleeps on the machine do not match.
    QString m_fakeService;
    // Taken in initTestCase, before init first overwrites a variable; cleanup restores from it.
    QProcessEnvironment m_ownEnvironment;

    // A long sleep under the service's name, for the given container.
    std::unique_ptr<QProcess> startFake(const QString &container)
    {
        // Starts from the full environment, where init has already set the group directory, so
        // insert replaces that value.
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVANE_APP_GROUP_DIR"), container);
        return startFake(env);
    }

    // The returned QProcess owns the child: destroying it while the child runs kills the child.
    // With an empty working directory the child starts in this process's own.
    std::unique_ptr<QProcess> startFake(const QProcessEnvironment &env, const QString &workingDirectory = {})
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(workingDirectory);
        process->start(m_fakeService, { QStringLiteral("60") });
        // Waiting here gives callers a valid processId(). QVERIFY cannot be used, since its plain
        // return does not compile in a function with a result.
        if (!process->waitForStarted())
            qFatal("cannot start the fake service");
        return process;
    }

    // "D" stands for the test's directory.
    QString expand(const QString &text) const
    {
        // Replaces each capital D, so test values must not contain another one: "D/./b/../a"
        // becomes the directory's path followed by "/./b/../a". The copy is needed because replace
        // works in place.
        return QString(text).replace(QLatin1Char('D'), m_dir.path());
    }

    // Only the given container variables, as "NAME=value" with D expanded.
    QProcessEnvironment environmentWith(const QStringList &variables) const
    {
        QProcessEnvironment env;
        for (const QString &variable : variables) {
            // Splits at the first equals sign and expands just the value, as the D in a name like
            // ORVANE_APP_GROUP_DIR must stay. "HOME=D/h" splits at 4; "ORVANE_APP_GROUP_DIR="
            // gives a variable that is present but empty.
            const qsizetype equals = variable.indexOf(QLatin1Char('='));
            env.insert(variable.left(equals), expand(variable.mid(equals + 1)));
        }
        return env;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_ownEnvironment = QProcessEnvironment::systemEnvironment();
        m_fakeService = m_dir.filePath(QStringLiteral("velmux-service"));
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), m_fakeService));
        for (const char *sub : { "a", "b", "x", "y", "h", "i" })
            QVERIFY(QDir(m_dir.path()).mkpath(QLatin1String(sub)));
    }

    void init() { qputenv("ORVANE_APP_GROUP_DIR", m_dir.filePath(QStringLiteral("ours")).toUtf8()); }

    void cleanup()
    {
        // Runs after each data row too. A variable that was absent at the start has to be unset
        // again, not left empty.
        for (const QString &name : containerVariables) {
            if (m_ownEnvironment.contains(name))
                qputenv(name.toLocal8Bit().constData(), m_ownEnvironment.value(name).toLocal8Bit());
            else
                qunsetenv(name.toLocal8Bit().constData());
        }
    }

    void findsOnlyOurContainersProcessesOldestFirst()
    {
        LinuxProcesses processes;
        QVERIFY(processes.find(QStringLiteral("velmux-service")).isEmpty());

        auto first = startFake(m_dir.filePath(QStringLiteral("ours")));
        // Started between our two, so a lookup that ignored the container would return three
        // processes.
        auto foreign = startFake(m_dir.filePath(QStringLiteral("theirs")));
        // Linux counts start times in clock ticks, usually 10 ms long, so two processes started
        // back to back could tie and leave their order open.
        QTest::qWait(20); // distinct start times
        auto second = startFake(m_dir.filePath(QStringLiteral("ours")));

        const QList<qint64> expected = { first->processId(), second->processId() };
        QCOMPARE(processes.find(QStringLiteral("velmux-service")), expected);
        QVERIFY(processes.find(QStringLiteral("orvane-launcher")).isEmpty());
        // All of them started after this test.
        QVERIFY(processes.findOlder(QStringLiteral("velmux-service")).isEmpty());

        // A survivor in our container would spoil the next test, which compares the whole list
        // with a single process. waitForFinished also collects the child, so no zombie stays.
        for (auto *p : { first.get(), foreign.get(), second.get() }) {
            p->kill();
            p->waitForFinished();
        }
    }

    // Inside exec a process runs our executable already but shows no
    // environment until the kernel has laid it out. posix_spawn returns to
    // the parent at that very moment (QProcess a little later), and a
    // lookup there must still count the process as ours.
    void findsAProcessTheMomentItStarted()
    {
        LinuxProcesses processes;
        const QByteArray program = m_fakeService.toLocal8Bit();
        const QByteArray container
            = "ORVANE_APP_GROUP_DIR=" + m_dir.filePath(QStringLiteral("ours")).toLocal8Bit();
        // posix_spawn wants pointers to non-const characters. They point into the byte arrays
        // above, which therefore have to outlive the loop.
        char *const argv[] = { const_cast<char *>(program.constData()), const_cast<char *>("60"), nullptr };
        char *const envp[] = { const_cast<char *>(container.constData()), nullptr };
        // The moment inside exec is too short to hit reliably, hence the many rounds.
        for (int round = 0; round < 100; ++round) {
            pid_t pid = 0;
            QCOMPARE(posix_spawn(&pid, program.constData(), nullptr, nullptr, argv, envp), 0);
            // Nothing may come between the spawn and this lookup, or exec would have time to
            // finish. The result is checked after the child is killed and collected, so a failing
            // round leaves no process behind.
            const QList<qint64> found = processes.find(QStringLiteral("velmux-service"));
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            QVERIFY2(found == QList<qint64> { pid }, qPrintable(QStringLiteral("round %1").arg(round)));
        }
    }

    // Whether a process shares our container is decided on the container
    // each side resolves, not on the raw variable.
    void sameContainerAsResolved_data()
    {
        QTest::addColumn<QStringList>("ours");
        QTest::addColumn<QStringList>("theirs");
        QTest::addColumn<QString>("theirWorkingDirectory");
        QTest::addColumn<bool>("same");

        const QString g = QStringLiteral("ORVANE_APP_GROUP_DIR=");
        const QString x = QStringLiteral("XDG_DATA_HOME=");
        const QString h = QStringLiteral("HOME=");
        QTest::newRow("same group directory")
            << QStringList { g + "D/a" } << QStringList { g + "D/a" } << "" << true;
        QTest::newRow("other group directory")
            << QStringList { g + "D/a" } << QStringList { g + "D/b" } << "" << false;
        QTest::newRow("unset, same data home")
            << QStringList { x + "D/x" } << QStringList { x + "D/x" } << "" << true;
        QTest::newRow("unset, other data home")
            << QStringList { x + "D/x" } << QStringList { x + "D/y" } << "" << false;
        QTest::newRow("unset, same home")
            << QStringList { h + "D/h" } << QStringList { h + "D/h" } << "" << true;
        QTest::newRow("unset, other home")
            << QStringList { h + "D/h" } << QStringList { h + "D/i" } << "" << false;
        // Both sides have the same HOME, but ours also sets XDG_DATA_HOME, which takes precedence
        // and leads elsewhere.
        QTest::newRow("data home over home")
            << QStringList { x + "D/x", h + "D/h" } << QStringList { h + "D/h" } << "" << false;
        // Without a group directory the container is "orvane" below the data home: D/x gives
        // D/x/orvane, the path our side names directly.
        QTest::newRow("group directory is the other's default")
            << QStringList { g + "D/x/orvane" } << QStringList { x + "D/x" } << "" << true;
        QTest::newRow("empty group directory counts as unset")
            << QStringList { g, x + "D/x" } << QStringList { x + "D/x" } << "" << true;
        QTest::newRow("spelt differently")
            << QStringList { g + "D/a/" } << QStringList { g + "D/./b/../a" } << "" << true;
        // The other process starts in D, so its "a" means D/a. Resolving it against our own
        // working directory would give another path.
        QTest::newRow("relative to its working directory")
            << QStringList { g + "D/a" } << QStringList { g + "a" } << "D" << true;
    }

    void sameContainerAsResolved()
    {
        QFETCH(QStringList, ours);
        QFETCH(QStringList, theirs);
        QFETCH(QString, theirWorkingDirectory);
        QFETCH(bool, same);

        const QProcessEnvironment own = environmentWith(ours);
        // Set before LinuxProcesses is created. Variables missing from the row must be cleared:
        // the group directory from init would otherwise override the data home or home under test.
        for (const QString &name : containerVariables) {
            if (own.contains(name))
                qputenv(name.toLocal8Bit().constData(), own.value(name).toLocal8Bit());
            else
                qunsetenv(name.toLocal8Bit().constData());
        }
        auto fake = startFake(environmentWith(theirs), expand(theirWorkingDirectory));
        LinuxProcesses processes;
        QCOMPARE(processes.find(QStringLiteral("velmux-service")).contains(fake->processId()), same);
        fake->kill();
        fake->waitForFinished();
    }

    // A process that has not installed its own SIGTERM handler yet would die
    // by the default action.
    void tellsWhetherAProcessHandlesTermination()
    {
        LinuxProcesses processes;
        QProcess plain;
        plain.start(QStringLiteral("/bin/sleep"), { QStringLiteral("60") });
        QVERIFY(plain.waitForStarted());
        QProcess trapping;
        trapping.start(QStringLiteral("/bin/sh"),
            { QStringLiteral("-c"), QStringLiteral("trap 'exit 0' TERM; while :; do sleep 1; done") });
        QVERIFY(trapping.waitForStarted());

        // Polled because waitForStarted only tells that the shell runs, not that it has reached
        // its trap command. sleep installs no handler, so one check is enough for it.
        QTRY_VERIFY(processes.handlesTermination(trapping.processId()));
        QVERIFY(!processes.handlesTermination(plain.processId()));
        QVERIFY(!processes.handlesTermination(0));
        for (QProcess *p : { &plain, &trapping }) {
            p->kill();
            p->waitForFinished();
        }
    }

    void terminateEndsTheProcess()
    {
        LinuxProcesses processes;
        auto fake = startFake(m_dir.filePath(QStringLiteral("ours")));
        // Kept because processId() returns 0 once the process has finished.
        const qint64 pid = fake->processId();
        QVERIFY(processes.isRunning(pid));
        QVERIFY(processes.terminate(pid));
        // Until QProcess collects it the process is a zombie: already ended.
        QTRY_VERIFY(!processes.isRunning(pid));
        fake->waitForFinished();
        // The process is collected by now, so its id is gone and terminate has to report failure.
        QVERIFY(!processes.terminate(pid));
        // For kill, 0 means the caller's whole process group, so a bare signal probe would
        // succeed; here it must count as no process.
        QVERIFY(!processes.isRunning(0));
    }
};

QTEST_GUILESS_MAIN(TestProcesses)
#include "tst_processes.moc"
