// The script handlers' envelope without a web engine: the origin rule, the
// order of the checks, and one answer per message.
#include "FakePlatform.h"
#include "LauncherModel.h"
#include "OrvaneLauncherHandler.h"
#include "ScriptBridge.h"
#include "ScriptEnvelope.h"
#include "ScriptMessage.h"
#include "ScriptReply.h"

#include <QJsonArray>
#include <QtTest>

namespace {

const QString domain = QStringLiteral("orvanefrp.localhost");

// The count tells a missing answer (0) from a refusal (1 with ok false) and from a repeated answer
// (2 or more); the other fields keep the latest one.
struct Answer {
    int count = 0;
    bool ok = false;
    QVariant value;
};

// The reply holds a reference to answer, so answer must outlive the reply and all its copies.
ScriptReply recordingReply(Answer &answer)
{
    return ScriptReply([&answer](bool ok, const QVariant &value) {
        ++answer.count;
        answer.ok = ok;
        answer.value = value;
    });
}

} // namespace

class TestScriptHandlers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void origin_data();
    void origin();
    void checksInOrder_data();
    void checksInOrder();
    void bridgeRefusesUnknownHandler();
    void replyIsGivenOnce();
};

void TestScriptHandlers::origin_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("mainFrame");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("provider page") << QUrl(QStringLiteral("https://www.orvanefrp.localhost:38443/x")) << true
                                   << true;
    // QUrl lower-cases the scheme and host when it parses, so this must be accepted like the plain
    // spelling.
    QTest::newRow("upper case") << QUrl(QStringLiteral("HTTPS://WWW.ORVANEFRP.LOCALHOST/")) << true << true;
    QTest::newRow("sub-frame") << QUrl(QStringLiteral("https://www.orvanefrp.localhost/")) << false << false;
    QTest::newRow("http") << QUrl(QStringLiteral("http://www.orvanefrp.localhost/")) << true << false;
    QTest::newRow("bare domain") << QUrl(QStringLiteral("https://orvanefrp.localhost/")) << true << false;
    // Contains the accepted host but does not end with it, so a mere substring search would
    // wrongly let it through.
    QTest::newRow("in the middle") << QUrl(QStringLiteral("https://www.orvanefrp.localhost.evil.localhost/"))
                                   << true << false;
    // Ends with the domain's text but has no dot before it, which a plain suffix comparison would
    // miss.
    QTest::newRow("no dot") << QUrl(QStringLiteral("https://wwworvanefrp.localhost/")) << true << false;
    QTest::newRow("no URL") << QUrl() << true << false;
    // Has the right scheme and a path, but an empty host.
    QTest::newRow("no host") << QUrl(QStringLiteral("https:/path")) << true << false;
}

void TestScriptHandlers::origin()
{
    QFETCH(QUrl, url);
    QFETCH(bool, mainFrame);
    QFETCH(bool, accepted);
    const ScriptMessage message { QStringLiteral("OrvaneLauncher"), mainFrame, url, QJsonArray {} };
    QCOMPARE(ScriptEnvelope::isProviderOrigin(message, domain), accepted);
    // With no domain given, even the rows accepted above must be refused.
    QVERIFY(!ScriptEnvelope::isProviderOrigin(message, QString()));
}

// The first three rows each break two checks at once, so the error returned shows which check ran
// first. The last row breaks only the method check, which proves that a good name, origin and body
// get that far.
void TestScriptHandlers::checksInOrder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QJsonValue>("body");
    QTest::addColumn<QString>("error");
    const QString good = QStringLiteral("https://www.orvanefrp.localhost/");
    const QString bad = QStringLiteral("http://www.orvanefrp.localhost/");
    QTest::newRow("name before origin") << QStringLiteral("CreateTunnel") << bad << QJsonValue(QJsonArray {})
                                        << QStringLiteral("Invalid handler");
    // The URL has the wrong scheme and the body is a number instead of an array; the origin error
    // has to win.
    QTest::newRow("origin before body")
        << QStringLiteral("OrvaneLauncher") << bad << QJsonValue(3) << QStringLiteral("Invalid origin");
    // "Nope" is no known method and the extra 1 makes the body invalid, so the body error has to
    // come before the method lookup.
    QTest::newRow("body before method")
        << QStringLiteral("OrvaneLauncher") << good << QJsonValue(QJsonArray { QStringLiteral("Nope"), 1 })
        << QStringLiteral("Invalid data");
    QTest::newRow("method") << QStringLiteral("OrvaneLauncher") << good
                            << QJsonValue(QJsonArray { QStringLiteral("Nope") })
                            << QStringLiteral("Method not found");
}

void TestScriptHandlers::checksInOrder()
{
    QFETCH(QString, name);
    QFETCH(QString, url);
    QFETCH(QJsonValue, body);
    QFETCH(QString, error);
    FakePlatform platform;
    // The good URL counts as good only against this domain; without it the last two rows could not
    // get past the origin check.
    platform.bundleInfo.providerDomain = domain;
    LauncherModel model(platform.platform(), {}, LauncherModel::ServiceWork::StartLater);
    OrvaneLauncherHandler handler(model);
    Answer answer;
    // The main-frame flag is true in every row, which leaves the URL to decide the origin check.
    handler.receive(ScriptMessage { name, true, QUrl(url), body }, recordingReply(answer));
    // Compared without waiting, so the answer must be given inside receive(). A count of 2 would
    // mean that a failed check did not end the processing.
    QCOMPARE(answer.count, 1);
    QVERIFY(!answer.ok);
    QCOMPARE(answer.value.toString(), error);
}

void TestScriptHandlers::bridgeRefusesUnknownHandler()
{
    // No handler is added to this bridge, so the name posted below cannot match one.
    ScriptBridge bridge([] { return QUrl(QStringLiteral("https://www.orvanefrp.localhost/")); });
    QSignalSpy replies(&bridge, &ScriptBridge::replied);
    bridge.postMessage(
        QStringLiteral("doc"), 4, QStringLiteral("Other"), QJsonArray { QStringLiteral("GetUser") });
    // Checked first because the lines below index into the list. The signal must have been emitted
    // during postMessage(), as nothing here waits for it.
    QCOMPARE(replies.size(), 1);
    // The document id and message number come back unchanged, which lets the sender match the
    // reply to its call.
    QCOMPARE(replies[0][0].toString(), QStringLiteral("doc"));
    QCOMPARE(replies[0][1].toInt(), 4);
    QCOMPARE(replies[0][2].toBool(), false);
    QCOMPARE(replies[0][3].value<QJsonValue>(), QJsonValue(QStringLiteral("Invalid handler")));
}

void TestScriptHandlers::replyIsGivenOnce()
{
    Answer answer;
    const ScriptReply reply = recordingReply(answer);
    // The copy is what is tested: copies share one answer.
    const ScriptReply copy = reply; // NOLINT(performance-unnecessary-copy-initialization)
    copy.resolve(QStringLiteral("first"));
    // If each copy kept its own state, this would raise the count to 2 and leave ok false with
    // "second" as the value.
    reply.reject(QStringLiteral("second"));
    QCOMPARE(answer.count, 1);
    QVERIFY(answer.ok);
    QCOMPARE(answer.value.toString(), QStringLiteral("first"));
    // The original reports the answer although it was given through the copy.
    QVERIFY(reply.answered());
}

QTEST_GUILESS_MAIN(TestScriptHandlers)
#include "tst_scripthandlers.moc"
