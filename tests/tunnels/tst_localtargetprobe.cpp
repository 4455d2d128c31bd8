// The tries of the tunnels' local services against real listeners on
// 127.0.0.1: what is tried, what a refusal and silence do, and the limits on
// how many tries run at once and how often a tunnel is tried.
#include "FakePlatform.h"
#include "LauncherModel.h"
#include "LocalTargetProbe.h"
#include "TunnelModel.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>
#include <string>

using namespace std::chrono_literals;

namespace {

// The port is a quint16, so a number past 65535 would wrap before it reached the message;
// whatIsTried() sets such a port on the result itself. The name follows from the id: id 3 is
// called "t3".
Tunnel tunnel(
    int id, quint16 port, const char *type = "tcp", bool enabled = true, const char *ip = "127.0.0.1")
{
    Tunnel proto;
    proto.set_id(id);
    proto.set_name("t" + std::to_string(id));
    proto.set_type(type);
    proto.set_enabled(enabled);
    proto.set_local_ip(ip);
    proto.set_local_port(port);
    return proto;
}

// A port on 127.0.0.1 where nobody listens: connections are refused.
quint16 closedPort()
{
    // Listening without a port number lets the system pick a free one. The server is destroyed on
    // return, which frees that port again; 0 tells the caller that listening failed.
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return 0;
    return server.serverPort();
}

// A listener that never answers: it stops accepting and its small backlog
// is filled, so the kernel drops further connection requests unanswered.
struct SilentListener {
    // The sockets in fillers have to live as long as the listener: destroying one closes its
    // connection and could make room in the queue again.
    QTcpServer server;
    std::vector<std::unique_ptr<QTcpSocket>> fillers;

    bool open()
    {
        // The backlog size takes effect in listen(), so it has to be set first.
        server.setListenBacklogSize(1);
        if (!server.listen(QHostAddress::LocalHost))
            return false;
        server.pauseAccepting();
        for (int i = 0; i < 4; ++i) {
            fillers.push_back(std::make_unique<QTcpSocket>());
            fillers.back()->connectToHost(QHostAddress::LocalHost, server.serverPort());
        }
        // connectToHost() just begins connecting; the wait runs the event loop so that the
        // attempts go out and take up the queue before a probe comes along.
        QTest::qWait(200);
        return true;
    }
    quint16 port() const { return server.serverPort(); }
};

QElapsedTimer runningTimer()
{
    QElapsedTimer timer;
    timer.start();
    return timer;
}

// The probe is built on the model's store and reads the clock through a lambda that captures this,
// so both stand before it and a Fixture must stay where it was built. The spies come after the
// probe they watch. Timing's values are, in order, the interval between a tunnel's tries, the time
// limit of one try, how many run at once and, where given, the spacing between starts.
struct Fixture {
    FakePlatform platform;
    LauncherModel model { platform.platform() };
    QElapsedTimer clock = runningTimer();
    LocalTargetProbe probe;
    QSignalSpy started { &probe, &LocalTargetProbe::tryStarted };
    QSignalSpy finished { &probe, &LocalTargetProbe::tryFinished };

    explicit Fixture(LocalTargetProbe::Timing timing)
        : probe(model.tunnelStore(), timing, [this] { return clock.elapsed(); })
    {
    }
    TunnelModel *add(const Tunnel &proto) { return model.tunnelStore().appendTunnel(proto); }
    // Answers seen for one tunnel, in order.
    QList<bool> answers(const TunnelModel *tunnel) const
    {
        QList<bool> result;
        for (const QList<QVariant> &args : finished) {
            if (args.at(0).value<TunnelModel *>() == tunnel)
                result.append(args.at(1).toBool());
        }
        return result;
    }
};

} // namespace

class TestLocalTargetProbe : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<TunnelModel *>(); }

    void whatIsTried_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("ip");
        // An int, so that 70000 stays 70000: as a quint16 it would turn into 4464, a valid port,
        // and the row would no longer test a port that is too large.
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("target"); // empty: not tried
        QTest::newRow("tcp") << "tcp" << true << "127.0.0.1" << 22 << "127.0.0.1:22";
        QTest::newRow("upper-case type") << "TCP" << true << "127.0.0.1" << 22 << "127.0.0.1:22";
        QTest::newRow("http") << "http" << true << "10.0.0.5" << 80 << "10.0.0.5:80";
        QTest::newRow("https") << "https" << true << "127.0.0.1" << 443 << "127.0.0.1:443";
        QTest::newRow("stcp") << "stcp" << true << "127.0.0.1" << 3389 << "127.0.0.1:3389";
        QTest::newRow("xtcp") << "xtcp" << true << "::1" << 8080 << "::1:8080";
        QTest::newRow("localhost") << "tcp" << true << "localhost" << 22 << "127.0.0.1:22";
        QTest::newRow("switched off") << "tcp" << false << "127.0.0.1" << 22 << "";
        QTest::newRow("udp") << "udp" << true << "127.0.0.1" << 53 << "";
        QTest::newRow("etcp") << "etcp" << true << "127.0.0.1" << 22 << "";
        QTest::newRow("eudp") << "eudp" << true << "127.0.0.1" << 53 << "";
        QTest::newRow("no type") << "" << true << "127.0.0.1" << 22 << "";
        QTest::newRow("port 0") << "tcp" << true << "127.0.0.1" << 0 << "";
        QTest::newRow("port too large") << "tcp" << true << "127.0.0.1" << 70000 << "";
        QTest::newRow("no address") << "tcp" << true << "" << 22 << "";
        QTest::newRow("host name: would need a lookup") << "tcp" << true << "nas.lan" << 22 << "";
    }

    void whatIsTried()
    {
        QFETCH(QString, type);
        QFETCH(bool, enabled);
        QFETCH(QString, ip);
        QFETCH(int, port);
        QFETCH(QString, target);
        // The temporaries from toUtf8() live until this statement ends, by which time tunnel() has
        // copied their text into the message.
        Tunnel proto = tunnel(1, 0, type.toUtf8().constData(), enabled, ip.toUtf8().constData());
        proto.set_local_port(port);
        const auto found = LocalTargetProbe::targetOf(proto);
        QCOMPARE(found.has_value(), !target.isEmpty());
        if (found)
            QCOMPARE(found->address.toString() + u':' + QString::number(found->port), target);
    }

    void refusalWarnsUntilATryGetsThrough()
    {
        // The short interval brings the later tries of this test, after the service comes up and
        // after it goes, well within QTRY's default five seconds.
        Fixture f({ 200ms, 1000ms, 8 });
        const quint16 port = closedPort();
        QVERIFY(port);
        TunnelModel *t = f.add(tunnel(1, port));
        f.probe.setActive(true);
        QTRY_COMPARE(f.answers(t), QList<bool> { false });
        QVERIFY(t->localTargetUnreachable());
        QCOMPARE(t->localTargetWarning(), QStringLiteral("本地服务 127.0.0.1:%1 未响应").arg(port));

        // The service comes up: the next try clears the warning.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, port));
        QTRY_VERIFY(!t->localTargetUnreachable());
        QCOMPARE(t->localTargetWarning(), QString());
        // More refusals may have come in before the service was up, so just the newest answer is
        // compared.
        QCOMPARE(f.answers(t).last(), true);
        // Nothing but the connection itself: no byte arrives.
        QTRY_VERIFY(server.hasPendingConnections());
        std::unique_ptr<QTcpSocket> accepted(server.nextPendingConnection());
        QTRY_COMPARE(accepted->state(), QAbstractSocket::UnconnectedState); // closed at once
        QCOMPARE(accepted->bytesAvailable(), 0);

        // And goes away again.
        server.close();
        QTRY_VERIFY(t->localTargetUnreachable());
    }

    void silenceCountsAsNoAnswerAfterTheLimit()
    {
        SilentListener silent;
        QVERIFY(silent.open());
        // The 30 s interval keeps a second try out of the test; the 300 ms limit ends the one that
        // runs.
        Fixture f({ 30s, 300ms, 8 });
        TunnelModel *t = f.add(tunnel(1, silent.port()));
        f.probe.setActive(true);
        QTRY_COMPARE(f.started.size(), 1);
        const qint64 startedAt = f.clock.elapsed();
        QTRY_COMPARE(f.answers(t), QList<bool> { false });
        QVERIFY(f.clock.elapsed() - startedAt >= 290); // not before the limit
        QVERIFY(t->localTargetUnreachable());
    }

    void atMostEightAtOnce()
    {
        SilentListener silent;
        QVERIFY(silent.open());
        // Silence makes each try last its full 400 ms, so the tries pile up to the limit. Twenty
        // tunnels need at least three rounds (8, 8 and 4), some 1200 ms, far from the 10 s allowed
        // below.
        Fixture f({ 30s, 400ms, 8 });
        int most = 0;
        // The number under way grows when a try starts, so looking at each start catches the peak.
        connect(&f.probe, &LocalTargetProbe::tryStarted, this,
            [&] { most = std::max(most, f.probe.triesUnderWay()); });
        for (int id = 1; id <= 20; ++id)
            f.add(tunnel(id, silent.port()));
        f.probe.setActive(true);
        QTRY_COMPARE_WITH_TIMEOUT(f.finished.size(), 20, 10000);
        // Equal rather than at most: the test also fails if the probe stays below its limit.
        QCOMPARE(most, 8);
        QCOMPARE(f.started.size(), 20); // each once: the interval is not over
        QCOMPARE(f.probe.triesUnderWay(), 0);
    }

    // Refused tries end at once; the next ones still wait their turn
    // instead of filling the event loop back to back.
    void triesAreSpacedApart()
    {
        const quint16 port = closedPort();
        // The fourth value sets the spacing. Five tries stay below the limit of 8, so the spacing
        // alone holds them back: they start at about 0, 50, 100, 150 and 200 ms.
        Fixture f({ 30s, 1000ms, 8, 50ms });
        QList<qint64> starts;
        connect(&f.probe, &LocalTargetProbe::tryStarted, this, [&] { starts.append(f.clock.elapsed()); });
        for (int id = 1; id <= 5; ++id)
            f.add(tunnel(id, port));
        f.probe.setActive(true);
        QTRY_COMPARE(f.finished.size(), 5);
        for (qsizetype i = 1; i < starts.size(); ++i)
            QVERIFY2(starts[i] - starts[i - 1] >= 49, "spaced by at least the spacing");
    }

    void oneTryPerTunnelPerInterval()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        int accepted = 0;
        // One newConnection signal can stand for several waiting connections, so the loop empties
        // the queue.
        connect(&server, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                ++accepted;
                socket->deleteLater();
            }
        });
        const qint64 interval = 250;
        Fixture f({ std::chrono::milliseconds(interval), 1000ms, 8 });
        QHash<TunnelModel *, QList<qint64>> starts;
        connect(&f.probe, &LocalTargetProbe::tryStarted, this,
            [&](TunnelModel *t) { starts[t].append(f.clock.elapsed()); });
        for (int id = 1; id <= 3; ++id)
            f.add(tunnel(id, server.serverPort()));
        f.probe.setActive(true);
        // Room for about six starts of each tunnel (at 0, 250, … 1250 ms); the check below asks
        // for three, which leaves a slow machine some time.
        QTest::qWait(1400);
        f.probe.setActive(false);
        QCOMPARE(starts.size(), 3);
        for (const QList<qint64> &times : std::as_const(starts)) {
            QVERIFY2(times.size() >= 3, "tried again once the interval was over");
            for (qsizetype i = 1; i < times.size(); ++i)
                // (Less 1: the probe reads the clock just before it signals.)
                QVERIFY2(times[i] - times[i - 1] >= interval - 1, "never twice within the interval");
        }
        // Each start must have reached the listener as one connection. The last of them may still
        // wait to be accepted, hence the QTRY.
        QTRY_COMPARE(accepted, int(f.started.size()));
    }

    void triesOnlyWhileActive()
    {
        const quint16 port = closedPort();
        Fixture f({ 100ms, 1000ms, 8 });
        f.add(tunnel(1, port));
        QTest::qWait(300);
        QCOMPARE(f.started.size(), 0); // the window is not shown
        f.probe.setActive(true);
        QTRY_VERIFY(f.finished.size() >= 1);
        f.probe.setActive(false);
        // A try may still be under way when the probe is switched off. The count is taken once
        // none is left, and then has to stand still for four intervals.
        QTRY_COMPARE(f.probe.triesUnderWay(), 0);
        const qsizetype tries = f.started.size();
        QTest::qWait(400);
        QCOMPARE(f.started.size(), tries);
    }

    void switchingOffOrRetargetingClearsTheWarning()
    {
        const quint16 port = closedPort();
        // With 30 s between tries, whatever happens within QTRY's five seconds comes from the
        // change to the tunnel and not from the interval running out.
        Fixture f({ 30s, 1000ms, 8 });
        TunnelModel *t = f.add(tunnel(1, port));
        f.probe.setActive(true);
        QTRY_VERIFY(t->localTargetUnreachable());

        // Another port: the old answer says nothing, the new target is tried
        // at once rather than after the interval.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        f.model.tunnelStore().updateTunnel(tunnel(1, server.serverPort()));
        QTRY_VERIFY(!t->localTargetUnreachable());
        // The extra parentheses keep the comma inside the list from splitting the macro's
        // arguments.
        QTRY_COMPARE(f.answers(t), (QList<bool> { false, true }));

        f.model.tunnelStore().updateTunnel(tunnel(1, port));
        QTRY_VERIFY(t->localTargetUnreachable());
        // A switched-off tunnel has no target, so the warning has to go without a new answer; the
        // count afterwards shows that no try follows.
        f.model.tunnelStore().updateTunnel(tunnel(1, port, "tcp", false));
        QTRY_VERIFY(!t->localTargetUnreachable());
        const qsizetype tries = f.started.size();
        QTest::qWait(200);
        QCOMPARE(f.started.size(), tries);
    }

    void tunnelDeletedDuringATry()
    {
        SilentListener silent;
        QVERIFY(silent.open());
        // The silent listener holds both tries open for up to 300 ms, so the tunnels go while
        // their tries are under way: one by deleteTunnel(), the other with the whole store.
        Fixture f({ 100ms, 300ms, 8 });
        f.add(tunnel(1, silent.port()));
        f.add(tunnel(2, silent.port()));
        f.probe.setActive(true);
        QTRY_COMPARE(f.started.size(), 2);
        f.model.tunnelStore().deleteTunnel(1);
        f.model.tunnelStore().reset();
        QTRY_COMPARE(f.probe.triesUnderWay(), 0);
        QTest::qWait(200);
        QCOMPARE(f.finished.size(), 0); // answers for gone tunnels are dropped
        QCOMPARE(f.started.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestLocalTargetProbe)
#include "tst_localtargetprobe.moc"
