// The tray host watcher on a private session bus: a panel's watcher service
// arriving, leaving and arriving again is each reported.
#include "TrayHostWatcher.h"

#include <QSignalSpy>
#include <QTest>

class TestTrayHostWatcher : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs a session bus (run through CTest, which starts one)");
    }

    void everyArrivalAndDepartureOfAHostIsReported()
    {
        // The panel is a connection of its own, as it is another process.
        QDBusConnection panel
            = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("panel"));
        QVERIFY(panel.isConnected());
        TrayHostWatcher watcher(QDBusConnection::sessionBus());
        QSignalSpy changed(&watcher, &TrayHostWatcher::changed);

        QVERIFY(panel.registerService(TrayHostWatcher::watcherService));
        QTRY_COMPARE(changed.count(), 1);
        QVERIFY(panel.unregisterService(TrayHostWatcher::watcherService));
        QTRY_COMPARE(changed.count(), 2);
        QVERIFY(panel.registerService(TrayHostWatcher::watcherService));
        QTRY_COMPARE(changed.count(), 3);

        // Other names on the bus are none of its business.
        QVERIFY(panel.registerService(QStringLiteral("org.example.Unrelated")));
        QTest::qWait(200);
        QCOMPARE(changed.count(), 3);
    }
};

QTEST_GUILESS_MAIN(TestTrayHostWatcher)
#include "tst_trayhostwatcher.moc"
