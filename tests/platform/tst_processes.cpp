// Finding and ending processes of our installation through /proc.
#include "LinuxProcesses.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestProcesses : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_fakeService;

    // A long sleep under the service's name, for the given container.
    std::unique_ptr<QProcess> startFake(const QString &container)
    {
        auto process = std::make_unique<QProcess>();
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVANE_APP_GROUP_DIR"), container);
        process->setProcessEnvironment(env);
        process->start(m_fakeService, {QStringLiteral("60")});
        if (!process->waitForStarted())
            qFatal("cannot start the fake service");
        return process;
    }

private slots:
    void initTestCase()
    {
        m_fakeService = m_dir.filePath(QStringLiteral("velmux-service"));
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), m_fakeService));
        qputenv("ORVANE_APP_GROUP_DIR", m_dir.filePath(QStringLiteral("ours")).toUtf8());
    }

    void findsOnlyOurContainersProcessesOldestFirst()
    {
        LinuxProcesses processes;
        QVERIFY(processes.find(QStringLiteral("velmux-service")).isEmpty());

        auto first = startFake(m_dir.filePath(QStringLiteral("ours")));
        auto foreign = startFake(m_dir.filePath(QStringLiteral("theirs")));
        QTest::qWait(20); // distinct start times
        auto second = startFake(m_dir.filePath(QStringLiteral("ours")));

        const QList<qint64> expected = {first->processId(), second->processId()};
        QCOMPARE(processes.find(QStringLiteral("velmux-service")), expected);
        QVERIFY(processes.find(QStringLiteral("orvane-launcher")).isEmpty());

        for (auto *p : {first.get(), foreign.get(), second.get()}) {
            p->kill();
            p->waitForFinished();
        }
    }

    void terminateEndsTheProcess()
    {
        LinuxProcesses processes;
        auto fake = startFake(m_dir.filePath(QStringLiteral("ours")));
        const qint64 pid = fake->processId();
        QVERIFY(processes.isRunning(pid));
        QVERIFY(processes.terminate(pid));
        // Until QProcess collects it the process is a zombie: already ended.
        QTRY_VERIFY(!processes.isRunning(pid));
        fake->waitForFinished();
        QVERIFY(!processes.terminate(pid));
        QVERIFY(!processes.isRunning(0));
    }
};

QTEST_GUILESS_MAIN(TestProcesses)
#include "tst_processes.moc"
