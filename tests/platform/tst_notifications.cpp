/*
 * Tests desktop notifications over D-Bus against a fake server, and without a server or a bus.
 * Posts go out through FreedesktopNotifications, and the calls the fake server recorded show what
 * was sent. The main rule is replacement: a post under an identifier already on show carries the
 * id the server gave it, which arrives only after the event loop has run. Each fake server lives
 * for one test, so noServerMeansNoPermission finds none of them.
 */
#include "FakeNotificationServer.h"
#include "FreedesktopNotifications.h"

#include <QTest>

namespace {

// Runs the event loop while waiting, since the answer may depend on a D-Bus reply. No answer
// within ten seconds counts as false as well.
bool permission(Notifications &notifications)
{
    QFuture<bool> answer = notifications.requestPermission();
    if (!QTest::qWaitFor([&] { return answer.isFinished(); }, 10000))
        return false;
    return answer.result();
}

} // namespace

class TestNotifications : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class.
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs a session bus (run through CTest, which starts one)");
    }

    void noServerMeansNoPermission()
    {
        FreedesktopNotifications notifications(QDBusConnection::sessionBus());
        QCOMPARE(permission(notifications), false);
    }

    void noBusMeansNoPermission()
    {
        // A name under which no connection was opened gives a disconnected QDBusConnection.
        FreedesktopNotifications notifications(QDBusConnection(QStringLiteral("not connected")));
        QCOMPARE(permission(notifications), false);
        notifications.post(QStringLiteral("x"), QStringLiteral("t"), QStringLiteral("s")); // harmless
    }

    void postReplacesByIdentifier()
    {
        FakeNotificationServer server;
        QVERIFY(server.isRegistered());
        FreedesktopNotifications notifications(QDBusConnection::sessionBus());
        QCOMPARE(permission(notifications), true);

        notifications.post(
            QStringLiteral("StatusNotification"), QStringLiteral("tunnel a"), QStringLiteral("up"));
        QTRY_COMPARE(server.calls().size(), 1);
        const FakeNotificationServer::Call &first = server.calls().first();
        // An id of 0 asks the server for a new notification.
        QCOMPARE(first.replacesId, 0u);
        QCOMPARE(first.summary, QStringLiteral("tunnel a"));
        QCOMPARE(first.body, QStringLiteral("up"));
        QCOMPARE(first.hints.value(QStringLiteral("sound-name")).toString(),
            QStringLiteral("message-new-instant"));

        QTest::qWait(50); // let the id come back
        notifications.post(
            QStringLiteral("StatusNotification"), QStringLiteral("tunnel b"), QStringLiteral("down"));
        notifications.post(QStringLiteral("Other"), QStringLiteral("c"), QStringLiteral("d"));
        QTRY_COMPARE(server.calls().size(), 3);
        // "tunnel b" reuses the identifier whose notification got id 1, so it replaces that one.
        // "Other" has nothing on show and sends 0.
        QCOMPARE(server.calls()[1].replacesId, 1u);
        QCOMPARE(server.calls()[2].replacesId, 0u);

        // Once the server reports id 1 closed, the identifier must forget it, so the next post
        // sends 0 again.
        server.close(1);
        QTest::qWait(50);
        notifications.post(QStringLiteral("StatusNotification"), QStringLiteral("e"), QStringLiteral("f"));
        QTRY_COMPARE(server.calls().size(), 4);
        QCOMPARE(server.calls()[3].replacesId, 0u);
    }

    void quickSuccessionLeavesTheLatest()
    {
        FakeNotificationServer server;
        FreedesktopNotifications notifications(QDBusConnection::sessionBus());
        for (int i = 0; i < 3; ++i)
            notifications.post(QStringLiteral("StatusNotification"), QString::number(i), QString());
        // All three posts happen before the event loop runs. "0" goes out at once, and the later
        // ones wait for its id, with "2" taking the place of "1": two calls in all.
        QTRY_COMPARE(server.calls().size(), 2);
        // Time for an unwanted third call to show up.
        QTest::qWait(50);
        QCOMPARE(server.calls().size(), 2);
        // The middle one was superseded before it could be sent.
        QCOMPARE(server.calls()[1].summary, QStringLiteral("2"));
        QCOMPARE(server.calls()[1].replacesId, 1u);
    }

    void markupEscapedWhereServerReadsIt()
    {
        // A server announcing body-markup parses the body, so plain text must arrive with its
        // special characters escaped.
        FakeNotificationServer server({ QStringLiteral("body"), QStringLiteral("body-markup") });
        FreedesktopNotifications notifications(QDBusConnection::sessionBus());
        QCOMPARE(permission(notifications), true);
        notifications.post(QStringLiteral("x"), QStringLiteral("t"), QStringLiteral("<b>a & b</b>"));
        QTRY_COMPARE(server.calls().size(), 1);
        QCOMPARE(server.calls()[0].body, QStringLiteral("&lt;b&gt;a &amp; b&lt;/b&gt;"));
    }
};

QTEST_GUILESS_MAIN(TestNotifications)
#include "tst_notifications.moc"
