/*
 * Follows log messages from their arrival to the stored records and the counts per source.
 * appendLog() stores a record at once, but the counts, and the sources taken from them, are
 * brought up to date in a later step of the event loop. Tests of the records therefore read them
 * straight after appending, while tests of the counts process events or poll first. Most tests
 * reach the store through a LauncherModel on a FakePlatform, with the platform declared first so
 * that it outlives the model.
 */
#include "FakePlatform.h"
#include "LauncherModel.h"
#include "NodeModel.h"
#include "TunnelModel.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

namespace {

// The level is an int so that tests can pass numbers outside the enum, such as 7. The time is in
// seconds since the epoch.
Log message(Log::Category category, const QString &source, const QString &data, int level = Log::Info,
    qint64 time = 0)
{
    Log log;
    log.set_category(category);
    log.set_source(source.toStdString());
    log.set_data(data.toStdString());
    log.set_level(Log::Level(level));
    log.set_time(time);
    return log;
}

} // namespace

class TestLogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The sources change only when one comes or goes, and read in plain
    // string order (capitals before small letters).
    void sourcesFollowTheCountsKeys()
    {
        LogStore logs;
        QSignalSpy changed(&logs, &LogStore::sourcesChanged);
        // Each record counted before the next comes; a burst is counted at once.
        for (const char *source : { "b", "B", "b", "a", "b" }) {
            logs.appendLog(message(Log::Service, QString::fromLatin1(source), QStringLiteral("x")));
            QCoreApplication::processEvents();
        }
        QCOMPARE(logs.sources(), (QStringList { "B", "a", "b" }));
        // One signal each for the first "b", for "B" and for "a"; the later "b" records only raise
        // a count.
        QCOMPARE(changed.size(), 3);
        // As many new records as the list holds push out the five from before. No events are
        // processed in the loop, so the counts are updated for all of them together.
        for (int i = 0; i < LogList::maximumSize; ++i)
            logs.appendLog(message(Log::Service, QStringLiteral("b"), QStringLiteral("x")));
        // "B" and "a" leave in the same trim.
        QTRY_COMPARE(logs.sources(), QStringList { "b" });
        QCOMPARE(changed.size(), 4);
        logs.clearLogs();
        // Clearing takes effect at once, without a turn of the event loop, and sends its own
        // signal.
        QCOMPARE(logs.sources(), QStringList());
        QCOMPARE(changed.size(), 5);
    }
    // An unknown string gives no level at all, which is not the same as LogLevel::None, the level
    // of an empty string. Only the exact capital letter counts: "i" and "II" are refused.
    void logLevelRawValues()
    {
        QCOMPARE(logLevelFromRawValue(QString()), LogLevel::None);
        QCOMPARE(logLevelFromRawValue(QStringLiteral("W")), LogLevel::Warning);
        QCOMPARE(logLevelFromRawValue(QStringLiteral("F")), LogLevel::Fatal);
        QVERIFY(!logLevelFromRawValue(QStringLiteral("X")));
        QVERIFY(!logLevelFromRawValue(QStringLiteral("i")));
        QVERIFY(!logLevelFromRawValue(QStringLiteral("II")));
        // Every level listed, None included, must survive the way to its string and back.
        for (const LogLevel level : { LogLevel::Trace, LogLevel::Debug, LogLevel::Info, LogLevel::Warning,
                 LogLevel::Error, LogLevel::Fatal, LogLevel::None })
            QCOMPARE(logLevelFromRawValue(logLevelRawValue(level)), level);
        QCOMPARE(logLevelRawValue(LogLevel::Trace), QStringLiteral("T"));
        QCOMPARE(logLevelRawValue(LogLevel::None), QString());
    }

    // A tunnel's line carries its own time, level letter and optional location tag in the text.
    // The rows give the raw line and the parts expected from it; the source gains the prefix
    // "Tunnel/".
    void frpcLines_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("recordSource");
        QTest::addColumn<QString>("time");
        QTest::addColumn<LogLevel>("level");
        QTest::addColumn<QString>("text");

        QTest::newRow("location tag") << "t1"
                                      << "2024/01/02 03:04:05 [I] [service.go:123] login to server success"
                                      << "Tunnel/t1"
                                      << "2024/01/02 03:04:05" << LogLevel::Info << "login to server success";
        QTest::newRow("no tag") << "t1"
                                << "2024/01/02 03:04:05 [W] retry"
                                << "Tunnel/t1"
                                << "2024/01/02 03:04:05" << LogLevel::Warning << "retry";
        // The timestamp need not start the line; whatever stands before it is dropped.
        QTest::newRow("prefix skipped") << "t1"
                                        << "abc 2024/01/02 03:04:05 [E] x"
                                        << "Tunnel/t1"
                                        << "2024/01/02 03:04:05" << LogLevel::Error << "x";
        // One message makes one record: the content ends at the first line break, and the second
        // line is dropped with its own time and level.
        QTest::newRow("first line only") << "t1"
                                         << "2024/01/02 03:04:05 [D] one\n2024/01/02 03:04:06 [E] two"
                                         << "Tunnel/t1"
                                         << "2024/01/02 03:04:05" << LogLevel::Debug << "one";
        // The carriage return must not be left at the end of the content.
        QTest::newRow("CRLF line ends") << "t1"
                                        << "2024/01/02 03:04:05 [I] one\r\n2024/01/02 03:04:06 [E] two\r\n"
                                        << "Tunnel/t1"
                                        << "2024/01/02 03:04:05" << LogLevel::Info << "one";
        QTest::newRow("trace") << "t1"
                               << "2024/01/02 03:04:05 [T] [a-b_c.d:7] deep"
                               << "Tunnel/t1"
                               << "2024/01/02 03:04:05" << LogLevel::Trace << "deep";
        // The space keeps "[bad tag:1]" from being read as a location tag, so it stays in the
        // content.
        QTest::newRow("tag not matching is content")
            << "t1"
            << "2024/01/02 03:04:05 [I] [bad tag:1] x"
            << "Tunnel/t1"
            << "2024/01/02 03:04:05" << LogLevel::Info << "[bad tag:1] x";
        // Without a timestamp and level the whole text is content, the time is empty and the level
        // is None.
        QTest::newRow("plain text") << "t2"
                                    << "hello"
                                    << "Tunnel/t2"
                                    << "" << LogLevel::None << "hello";
        QTest::newRow("empty source") << ""
                                      << "hello"
                                      << "Tunnel/"
                                      << "" << LogLevel::None << "hello";
    }

    void frpcLines()
    {
        QFETCH(QString, source);
        QFETCH(QString, data);
        FakePlatform platform;
        LauncherModel model(platform.platform());
        // The message's own level and time, here the defaults Info and 0, are not used for this
        // category: the row "hello" ends up with level None and no time.
        model.logs().appendLog(message(Log::Frpc, source, data));
        QCOMPARE(model.logs().records().size(), 1u);
        const LogModel &record = *model.logs().records().back();
        QTEST(record.source, "recordSource");
        QTEST(record.time, "time");
        QTEST(record.level, "level");
        QTEST(record.data, "text");
        QVERIFY(!record.id.isNull());
    }

    void serviceLines_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("level");
        QTest::addColumn<LogLevel>("expected");
        QTest::newRow("debug") << int(Log::Service) << int(Log::Debug) << LogLevel::Debug;
        QTest::newRow("info") << int(Log::Service) << int(Log::Info) << LogLevel::Info;
        QTest::newRow("warn") << int(Log::Service) << int(Log::Warn) << LogLevel::Warning;
        QTest::newRow("error") << int(Log::Service) << int(Log::Error) << LogLevel::Error;
        QTest::newRow("fatal") << int(Log::Service) << int(Log::Fatal) << LogLevel::Fatal;
        // A level number outside the known ones falls back to Info.
        QTest::newRow("level 7") << int(Log::Service) << 7 << LogLevel::Info;
        // A category number outside the known ones is handled as a service message, unlike
        // Log::Unknown, which leaves no record.
        QTest::newRow("category 9 is service") << 9 << int(Log::Warn) << LogLevel::Warning;
    }

    void serviceLines()
    {
        QFETCH(int, category);
        QFETCH(int, level);
        FakePlatform platform;
        LauncherModel model(platform.platform());
        // Looks just like a tunnel's line, yet it must be kept word for word, with the level taken
        // from the message and not from the "[E]".
        const QString data = QStringLiteral("2024/01/02 03:04:05 [E] not parsed for the service");
        model.logs().appendLog(message(Log::Category(category), QStringLiteral("svc"), data, level, 0));
        QCOMPARE(model.logs().records().size(), 1u);
        const LogModel &record = *model.logs().records().back();
        QTEST(record.level, "expected");
        QCOMPARE(record.source, QStringLiteral("svc"));
        QCOMPARE(record.data, data);
        // The expected text is worked out in the local time zone, so the check holds wherever the
        // test runs.
        QCOMPARE(record.time, QDateTime::fromSecsSinceEpoch(0).toLocalTime().toString("yyyy/MM/dd HH:mm:ss"));
    }

    void serviceTimeIsLocal()
    {
        qputenv("TZ", "Asia/Tokyo");
        FakePlatform platform;
        LauncherModel model(platform.platform());
        model.logs().appendLog(
            message(Log::Service, QStringLiteral("svc"), QStringLiteral("x"), Log::Info, 1714571109));
        // 1714571109 is 13:45:09 UTC on 1 May 2024, and Tokyo is nine hours ahead, which gives
        // 22:45:09.
        QCOMPARE(model.logs().records().back()->time, QStringLiteral("2024/05/01 22:45:09"));
        qunsetenv("TZ");
    }

    void alertAndUnknownLeaveLogsAlone()
    {
        FakePlatform platform;
        LauncherModel model(platform.platform());
        QSignalSpy filters(&model.logs(), &LogStore::logFiltersChanged);
        model.logs().appendLog(message(Log::Alert, QStringLiteral("t1"), QStringLiteral("started")));
        model.logs().appendLog(message(Log::Unknown, QStringLiteral("t1"), QStringLiteral("?")));
        // Gives any pending count update its chance to run; without this, empty filters would
        // prove nothing.
        QCoreApplication::processEvents();
        QVERIFY(model.logs().records().empty());
        QVERIFY(model.logs().logFilters().isEmpty());
        QCOMPARE(filters.count(), 0);
    }

    void bookkeepingIsALaterStep()
    {
        FakePlatform platform;
        LauncherModel model(platform.platform());
        model.logs().appendLog(message(Log::Service, QStringLiteral("svc"), QStringLiteral("a")));
        model.logs().appendLog(message(Log::Frpc, QStringLiteral("t1"), QStringLiteral("b")));
        QCOMPARE(model.logs().records().size(), 2u);
        // No events have been processed since the two appends, so both records are stored but not
        // yet counted.
        QVERIFY(model.logs().logFilters().isEmpty());
        QTRY_COMPARE(model.logs().logFilters(), (QMap<QString, int> { { "svc", 1 }, { "Tunnel/t1", 1 } }));
    }

    void boundKeepsNewest_data()
    {
        QTest::addColumn<bool>("burst");
        QTest::newRow("each message its own step") << false;
        QTest::newRow("all appended before any bookkeeping") << true;
    }

    // Both rows must end in the same state, whether records are counted one by one or all in one
    // go at the end.
    void boundKeepsNewest()
    {
        QFETCH(bool, burst);
        FakePlatform platform;
        LauncherModel model(platform.platform());
        QSignalSpy trimmed(&model.logs(), &LogStore::logsTrimmed);
        // One more than the 4096 records the list holds, so "0" is dropped and "1" to "4096" stay.
        const int total = 4097;
        for (int i = 0; i < total; ++i) {
            model.logs().appendLog(message(Log::Service, QStringLiteral("svc"), QString::number(i)));
            if (!burst)
                QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        QCOMPARE(model.logs().records().size(), 4096u);
        QCOMPARE(model.logs().records().front()->data, QStringLiteral("1"));
        QCOMPARE(model.logs().records().back()->data, QStringLiteral("4096"));
        QCOMPARE(model.logs().logFilters(), (QMap<QString, int> { { "svc", 4096 } }));
        // Added up over the signals, so the check does not depend on how many signals report the
        // trimming.
        qsizetype trimmedTotal = 0;
        for (const auto &arguments : trimmed)
            trimmedTotal += arguments.first().value<qsizetype>();
        QCOMPARE(trimmedTotal, 1);
    }

    // The 4096 later records push out the single "old" one. Its key must leave the map rather than
    // stay with a count of 0.
    void trimmedSourceDisappears()
    {
        FakePlatform platform;
        LauncherModel model(platform.platform());
        model.logs().appendLog(message(Log::Service, QStringLiteral("old"), QStringLiteral("first")));
        for (int i = 0; i < 4096; ++i)
            model.logs().appendLog(message(Log::Frpc, QStringLiteral("t"), QStringLiteral("x")));
        QCoreApplication::processEvents();
        QCOMPARE(model.logs().logFilters(), (QMap<QString, int> { { "Tunnel/t", 4096 } }));
    }

    // More records arrive before their bookkeeping than the bound holds: the
    // ones trimmed uncounted must not be taken off anyone's count.
    void countsStayExactInLongBursts()
    {
        FakePlatform platform;
        LauncherModel model(platform.platform());
        for (int i = 0; i < 3000; ++i)
            model.logs().appendLog(message(Log::Service, QStringLiteral("a"), QStringLiteral("x")));
        for (int i = 0; i < 3000; ++i)
            model.logs().appendLog(message(Log::Service, QStringLiteral("b"), QStringLiteral("x")));
        QCoreApplication::processEvents();
        QCOMPARE(model.logs().records().size(), 4096u);
        // Of 6000 records the oldest 1904 are trimmed, all of them from "a", which leaves 3000 -
        // 1904 = 1096; "b" keeps its 3000.
        QCOMPARE(model.logs().logFilters(), (QMap<QString, int> { { "a", 1096 }, { "b", 3000 } }));
    }

    // "a" is cleared while its count is still pending. The later step must neither count it nor
    // lose "b", which was appended after the clearing.
    void clearBeforeBookkeeping()
    {
        FakePlatform platform;
        LauncherModel model(platform.platform());
        model.logs().appendLog(message(Log::Service, QStringLiteral("a"), QStringLiteral("x")));
        model.logs().clearLogs();
        model.logs().appendLog(message(Log::Service, QStringLiteral("b"), QStringLiteral("y")));
        QCoreApplication::processEvents();
        QCOMPARE(model.logs().logFilters(), (QMap<QString, int> { { "b", 1 } }));
        QCOMPARE(model.logs().records().size(), 1u);
    }
};

// Runs with a QCoreApplication only: the event loop is needed for the later counting step, but no
// display is.
QTEST_GUILESS_MAIN(TestLogs)
#include "tst_logs.moc"
