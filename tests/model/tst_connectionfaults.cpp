// The launcher's connection under faults: a socket that speaks no gRPC, a
// message over the size limit, and a service that keeps dying. The launcher
// must come back every time and never crash.

#include "LogLines.h"
#include "ModelServiceFixture.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <csignal>

namespace {

// Compares the whole text, so a probe needs words no other line uses: "after the garbage" must not
// be confused with random bytes or a "busy" line.
bool hasLog(const LauncherModel &model, const QString &data)
{
    return std::any_of(model.logs().records().cbegin(), model.logs().records().cend(),
        [&](const LogRecord &record) { return record->data == data; });
}

// Proves the connection carries messages again.
bool logGetsThrough(ModelServiceFixture &fixture, const QString &data)
{
    // The line is pushed once and then polled for up to 10 s with the event loop running, so
    // callers wait for the connection first.
    fixture.control().push(serviceLog(data));
    return QTest::qWaitFor([&] { return hasLog(*fixture.model, data); }, 10000);
}

enum class HugeMessage { Log, StateUpdate };

} // namespace

// Lets the enum travel through a QVariant, which addColumn and QFETCH need. The macro has to stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(HugeMessage)

class ConnectionFaultsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void socketSpeakingNoGrpc();
    void messageOverTheLimit_data();
    void messageOverTheLimit();
    void serviceCrashingRepeatedly();
    void serviceProcessKilledRepeatedly();
};

void ConnectionFaultsTest::socketSpeakingNoGrpc()
{
    ModelServiceFixture fixture;
    const QString socketPath = fixture.service.socketPath();
    // No service has been started yet, and listen() below does not create missing directories.
    QVERIFY(QDir().mkpath(QFileInfo(socketPath).path()));

    // Answers every connection with random bytes, then hangs up.
    QLocalServer garbage;
    int accepted = 0;
    QObject::connect(&garbage, &QLocalServer::newConnection, [&] {
        // One newConnection signal can stand for several waiting connections, so the loop takes
        // them until none is left.
        while (QLocalSocket *socket = garbage.nextPendingConnection()) {
            ++accepted;
            QByteArray junk(4096, Qt::Uninitialized);
            // fillRange writes whole 32-bit words: 4096 / 4 = 1024 of them cover the buffer
            // exactly. A size that is no multiple of 4 would leave uninitialized bytes at the end.
            QRandomGenerator::global()->fillRange(
                reinterpret_cast<quint32 *>(junk.data()), junk.size() / int(sizeof(quint32)));
            socket->write(junk);
            socket->flush();
            socket->disconnectFromServer();
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    QVERIFY2(garbage.listen(socketPath), qPrintable(garbage.errorString()));

    LauncherModel &model = fixture.startModel();
    // Three connections mean that the launcher tried again after garbage at least twice.
    QTRY_VERIFY_WITH_TIMEOUT(accepted >= 3, 15000);
    QVERIFY(!model.service().connected());
    QVERIFY(model.tunnelStore().tunnels().isEmpty() && model.logs().records().empty());

    // The real service takes the socket over; the launcher finds it.
    garbage.close();
    // The service is to listen at this same path, so no socket file of the garbage server may
    // remain.
    QFile::remove(socketPath);
    QVERIFY(fixture.startService());
    QVERIFY(fixture.waitConnected());
    QVERIFY(logGetsThrough(fixture, QStringLiteral("after the garbage")));
}

void ConnectionFaultsTest::messageOverTheLimit_data()
{
    QTest::addColumn<HugeMessage>("kind");
    QTest::newRow("log line") << HugeMessage::Log;
    QTest::newRow("state update") << HugeMessage::StateUpdate;
}

void ConnectionFaultsTest::messageOverTheLimit()
{
    QFETCH(HugeMessage, kind);
    ModelServiceFixture fixture;
    QVERIFY(fixture.connect());
    LauncherModel &model = *fixture.model;

    // 5 * 1024 * 1024 is 5242880 bytes, above the 4 MiB that gRPC accepts in one message by
    // default.
    const std::string huge(std::size_t(5) * 1024 * 1024, 'x');
    if (kind == HugeMessage::Log) {
        fixture.control().push(serviceLog(QString::fromStdString(huge)));
    } else {
        StateUpdate update;
        update.mutable_update()->set_release_note(huge);
        fixture.control().push(update);
    }
    // The stream fails on the oversized message, the connection ends and
    // comes back; the message itself never reaches the model.
    QVERIFY(fixture.waitConnected(false));
    // The loss has to be seen first: the old connection, while it still stands, would satisfy this
    // wait at once.
    QVERIFY(fixture.waitConnected());
    QVERIFY(logGetsThrough(fixture, QStringLiteral("after the huge message")));
    QVERIFY(model.service().update().release_note().empty());
    // The bound is a fifth of the huge text, so a shortened copy of 1 MiB or more would be caught
    // too.
    for (const LogRecord &record : model.logs().records())
        QVERIFY(record->data.size() < qsizetype(1024) * 1024);
}

void ConnectionFaultsTest::serviceCrashingRepeatedly()
{
    ModelServiceFixture fixture;
    QVERIFY(fixture.connect());
    LauncherModel &model = *fixture.model;
    // The login goes through the launcher's own client, so it needs the connection made above:
    // rpc() is null without one.
    QVERIFY(fixture.service.login(*model.commands().rpc()));

    for (int round = 0; round < 6; ++round) {
        QTRY_VERIFY(!model.tunnelStore().tunnels().isEmpty());
        // Keep traffic on every stream while the service dies.
        for (int i = 0; i < 200; ++i)
            fixture.control().push(serviceLog(QStringLiteral("busy %1").arg(i)));
        // Rounds 0, 2 and 4 crash right after the pushes, rounds 1, 3 and 5 from a timer once the
        // event loop runs.
        if (round % 2 == 0) {
            fixture.control().crash();
        } else {
            // Dies in the middle of a burst that is still being written.
            QTimer::singleShot(1, fixture.service.core.get(), [&] { fixture.control().crash(); });
        }
        QVERIFY2(fixture.waitConnected(false), qPrintable(QString::number(round)));
        // The dead client must be dropped before the restart, so that no command goes to the old
        // connection.
        QTRY_VERIFY(!model.commands().rpc());
        QVERIFY(fixture.startService());
        QVERIFY2(fixture.waitConnected(), qPrintable(QString::number(round)));
    }
    QVERIFY(logGetsThrough(fixture, QStringLiteral("still here")));
}

void ConnectionFaultsTest::serviceProcessKilledRepeatedly()
{
    ModelServiceFixture fixture;
    // Three steps up from the socket: /c/a/b/s gives /c/a/b, /c/a and then /c. The process gets
    // this directory through its environment and has to arrive at the same socket.
    const QString container
        = QFileInfo(QFileInfo(QFileInfo(fixture.service.socketPath()).path()).path()).path();
    auto startProcess = [&](QProcess &process) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ORVANE_APP_GROUP_DIR"), container);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // State directory and versions come from the fixture, so the process agrees with what the
        // launcher is told.
        process.start(QStringLiteral(VELMUX_SERVICE_PATH),
            { QStringLiteral("--state-dir"), fixture.service.stateDir(), QStringLiteral("--service-version"),
                fixture.platform.bundleInfo.serviceVersion, QStringLiteral("--frpc-version"),
                fixture.platform.bundleInfo.frpcVersion });
        return process.waitForStarted(10000);
    };

    auto first = std::make_unique<QProcess>();
    QVERIFY(startProcess(*first));
    LauncherModel &model = fixture.startModel();
    QVERIFY(fixture.waitConnected());
    for (int round = 0; round < 4; ++round) {
        QProcess *process = first.get();
        ::kill(static_cast<pid_t>(process->processId()), SIGKILL);
        // SIGKILL leaves the service no chance to clean up, so the next process may find an old
        // socket file. It starts only after this one is gone.
        QVERIFY(process->waitForFinished(10000));
        QVERIFY(fixture.waitConnected(false));
        QTRY_VERIFY(!model.commands().rpc());
        // Destroys the finished QProcess, so the raw pointer taken above is invalid from here on.
        first = std::make_unique<QProcess>();
        QVERIFY(startProcess(*first));
        QVERIFY2(fixture.waitConnected(), qPrintable(QString::number(round)));
    }
    // A polite end this time. Only its arrival within 10 s is checked, not the exit code.
    first->terminate();
    QVERIFY(first->waitForFinished(10000));
}

QTEST_MAIN(ConnectionFaultsTest)
#include "tst_connectionfaults.moc"
