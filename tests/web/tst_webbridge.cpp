// The create-tunnel window with real Chromium: the page served over TLS by a
// site of the test's own, its script handlers, the certificate pin, and the
// tunnel it hands back reaching a real service core.
#include "CreateTunnelWindows.h"
#include "ModelServiceFixture.h"
#include "ProtoJson.h"
#include "ProviderSiteEndpoint.h"
#include "TestSite.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Chromium resolves every name under localhost to the loopback address, where the test sites
// listen, so no DNS or hosts entry is needed. The name below adds one label to this domain,
// because originRules() expects the bare domain to be refused.
const QString providerDomain = QStringLiteral("orvanefrp.localhost");
const QString providerName = QStringLiteral("www.orvanefrp.localhost");
const QString pagePath = QStringLiteral("/_launcher/create-tunnel");

// Each answer lands in the title, where the test reads it.
const QByteArray pageScript = R"(<script>
window.outcome = function (handler, body) {
    window.webkit.messageHandlers[handler].postMessage(body).then(function (value) {
        document.title = JSON.stringify({ ok: true, none: value === undefined, value: value === undefined ? null : value });
    }, function (error) {
        document.title = JSON.stringify({ ok: false, error: error.message });
    });
};
</script>)";
// openPage() waits for the title "ready", so no other page here may use it. The label and button
// texts are the names pageFormIsReachableByAssistiveTechnology() looks up in the accessibility
// tree, so both places have to change together.
const QByteArray page = "<!doctype html><html><head><title>ready</title>" + pageScript
    + "</head><body><form><label for=\"name\">隧道名称</label><input id=\"name\" type=\"text\">"
      "<button type=\"button\">创建</button></form></body></html>";
// The title starts as "framed", which does not begin with a brace. subFrameIsRefused() can
// therefore tell this state from the JSON that the frame later writes into it.
const QByteArray framedPage = "<!doctype html><html><head><title>framed</title></head><body>"
                              "<iframe src=\"/frame\"></iframe></body></html>";
// The view reports only the main document's title, so the frame writes its answer into its
// parent's. That works because both are served from the same origin.
const QByteArray frame = R"(<!doctype html><html><body><script>
window.webkit.messageHandlers.OrvaneLauncher.postMessage(["GetAdvancedMode"]).then(function (value) {
    parent.document.title = JSON.stringify({ ok: true, value: value });
}, function (error) {
    parent.document.title = JSON.stringify({ ok: false, error: error.message });
});
</script></body></html>)";

// This text is pasted between single quotes in a script, so it must hold no single quote,
// backslash or line break. The tests that send it look for the name "web-made" in the tunnel
// store.
const QString newTunnel = QStringLiteral(
    R"({"node":1,"name":"web-made","type":"tcp","localIp":"127.0.0.1","localPort":8080,"remote":"23456"})");

// Warnings that stay open until the test answers them.
class HeldAlerts : public Alerts {
public:
    // Titles in the order they were raised. answerAll() leaves them here, so the size counts each
    // alert since init() made this object, answered or not.
    QStringList shown;
    // Warnings still waiting for an answer. QPromise can only be moved, while a QList needs
    // elements it can copy, hence the shared pointers.
    QList<std::shared_ptr<QPromise<void>>> open;

    void answerAll()
    {
        // The list is emptied before the first promise finishes. Finishing can run the waiting
        // code at once, and if that raises another warning it is added to the new list, not to the
        // one being walked; it then stays open until the next call.
        for (const auto &promise : std::exchange(open, {}))
            promise->finish();
    }
    // Records the title and returns a future that is running but not finished, so whatever the
    // caller chained to it waits for answerAll(). If this object goes first, QPromise cancels the
    // futures left open.
    QFuture<void> warning(const QString &title, const QString &) override
    {
        shown.append(title);
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        open.append(promise);
        return promise->future();
    }
    // Held in the same way as a warning, so answerAll() releases both kinds and a test need not
    // know which one was raised.
    QFuture<void> information(const QString &title, const QString &message, const QString &) override
    {
        return warning(title, message);
    }
    // Unlike a warning, a question is answered at once with 0, so code that asks one goes on
    // without answerAll().
    QFuture<int> confirm(const QString &title, const QString &, const QStringList &) override
    {
        shown.append(title);
        return QtFuture::makeReadyFuture(0);
    }
    QFuture<int> critical(const QString &title, const QString &, const QStringList &) override
    {
        shown.append(title);
        return QtFuture::makeReadyFuture(0);
    }
    // The caller owns the wrapper, but titles and promises still land in this object, so a test
    // checks one place whatever window the alert was raised over.
    std::unique_ptr<Alerts> over(QWindow *) override { return std::make_unique<Forwarding>(*this); }
    void closeAll() override { }

private:
    // Keeps only a reference to the HeldAlerts it came from and must not outlive it. tearDown()
    // destroys the windows before init() replaces the alerts, which keeps that order.
    class Forwarding : public Alerts {
    public:
        explicit Forwarding(Alerts &to)
            : m_to(to)
        {
        }
        QFuture<void> warning(const QString &t, const QString &m) override { return m_to.warning(t, m); }
        QFuture<void> information(const QString &t, const QString &m, const QString &b) override
        {
            return m_to.information(t, m, b);
        }
        QFuture<int> confirm(const QString &t, const QString &m, const QStringList &b) override
        {
            return m_to.confirm(t, m, b);
        }
        QFuture<int> critical(const QString &t, const QString &m, const QStringList &b) override
        {
            return m_to.critical(t, m, b);
        }
        // Goes back to the first object instead of wrapping this one, so wrappers never stack up.
        std::unique_ptr<Alerts> over(QWindow *w) override { return m_to.over(w); }
        void closeAll() override { }

    private:
        Alerts &m_to;
    };
};

// The first node below `at` with this role and name. The web engine's nodes
// come from a library built without type information, which the sanitizer's
// check of virtual calls cannot follow.
__attribute__((no_sanitize("vptr"))) QAccessibleInterface *findAccessible(
    QAccessibleInterface *at, QAccessible::Role role, const QString &name, int depth = 0)
{
    // Accepts null because child() may return it for a node that has gone. The depth limit ends
    // the search in a tree that is very deep or leads back into itself: the starting node is depth
    // 0 and nodes below depth 40 are not looked at.
    if (!at || depth > 40)
        return nullptr;
    // A node is compared before its children, so of two nested matches the outer one is returned.
    // Role and name must both match, the name exactly.
    if (at->role() == role && at->text(QAccessible::Name) == name)
        return at;
    for (int i = 0; i < at->childCount(); ++i) {
        if (QAccessibleInterface *found = findAccessible(at->child(i), role, name, depth + 1))
            return found;
    }
    return nullptr;
}

// The window's failure message, when it shows one. A repeater makes it, so
// it has no parent object to be found by.
QQuickItem *failurePane(QQuickWindow *window)
{
    // Looks at the visual children of the content item, one level deep, where findChild() would
    // follow object parents. Returns null when no pane exists, which the tests use both to wait
    // for the pane and to check that it has gone.
    const QList<QQuickItem *> items = window->contentItem()->childItems();
    const auto pane = std::find_if(items.cbegin(), items.cend(),
        [](const QQuickItem *item) { return item->objectName() == QLatin1String("loadFailure"); });
    return pane == items.cend() ? nullptr : *pane;
}

} // namespace

// Each test builds its own model, QML engine and windows in startModel(), between init() and
// cleanup(). The exceptions are the tables that go through tablePage(): their rows share one page,
// which init() and cleanup() leave standing while the rows pass.
class TestWebBridge : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    // After the last passing row of a shared table, cleanup() leaves the page open for a next row.
    // If no other test follows to clear it in init(), this call does.
    void cleanupTestCase() { tearDown(); }

    void providerPageInMainFrameIsAnswered();
    void originRules_data();
    void originRules();
    void subFrameIsRefused();
    void envelope_data();
    void envelope();
    void launcherMethods_data();
    void launcherMethods();
    void launcherJsonFollowsTheService();
    void createTunnelMethods_data();
    void createTunnelMethods();
    void editTunnelIsHandedToThePage();
    void unreadableTunnelKeepsWindowOpen();
    void createAddsTunnelAndCloses();
    void editChangesTunnelAndCloses();
    void disconnectedClosesWithoutAlert();
    void rejectionAlertsBeforeClosing();
    void authTunnelKeepsWindowOpen();
    void closeWindowMethodCloses();
    void openingAgainRaisesTheSameWindow();
    void otherCertificateIsRefused();
    void loadFailureShowsOurMessageAndRetries_data();
    void loadFailureShowsOurMessageAndRetries();
    void pageComesFromThePublishedPortWhenTheUsualIsTaken();
    void pageFormIsReachableByAssistiveTechnology();

private:
    void tearDown();
    void startModel(bool connected);
    QQuickWindow *tablePage();
    void writeEndpoint(const QString &fingerprint, quint16 port = 0);
    QQuickWindow *openPage(const QString &value = QString());
    QObject *webView(QQuickWindow *window) const
    {
        return window->findChild<QObject *>(QStringLiteral("webView"));
    }
    // Posts body (a script expression) to the handler and waits for the answer.
    QJsonObject ask(QQuickWindow *window, const QString &handler, const QString &body);
    // The port is that of the TLS site and is known only once initTestCase() has made it listen.
    // The plain site has a different port, which originRules() adds itself.
    QString siteAuthority(const QString &host) const
    {
        return host + QLatin1Char(':') + QString::number(m_site.serverPort());
    }

    QTemporaryDir m_certificateDir;
    TestSite m_site;
    // Serves the same pages as m_site but without TLS, for the "plain http" row of originRules().
    TestSite m_plainSite;
    // Holds provider-site.json, the file the windows read to learn the port and the certificate
    // fingerprint. It is made anew in init(), so no test sees an address left by another.
    std::unique_ptr<QTemporaryDir> m_endpointDir;
    // The windows are given references to the fixture's model, the alerts and the engine. Members
    // are destroyed in reverse order of declaration, so the windows have to stay last of these
    // four.
    std::unique_ptr<ModelServiceFixture> m_fixture;
    std::unique_ptr<HeldAlerts> m_alerts;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<CreateTunnelWindows> m_windows;
    // The page the rows of one data table share, and that table's function.
    QPointer<QQuickWindow> m_tableWindow;
    // Counts table rows as well as plain tests. The accessibility case reads it to learn whether
    // it is the first to run in this process.
    int m_casesRun = 0;
    QByteArray m_tableFunction;
};

void TestWebBridge::initTestCase()
{
    // The certificate is set before the site listens, so the first connection already gets it, and
    // init() can publish its fingerprint.
    QVERIFY(m_site.useNewCertificate(m_certificateDir.path()));
    for (TestSite *site : { &m_site, &m_plainSite }) {
        site->setPage(pagePath, page);
        site->setPage(QStringLiteral("/framed"), framedPage);
        site->setPage(QStringLiteral("/frame"), frame);
        QVERIFY(site->listen(QHostAddress::LocalHost));
    }
    // From here the second site answers without TLS, which is why it was given no certificate
    // above.
    m_plainSite.setPlain(true);
}

void TestWebBridge::init()
{
    // Counted before the early return below, so rows that reuse a page are included.
    ++m_casesRun;
    // The next row of the same table keeps the model, the alerts and the page. If the window has
    // closed, the QPointer is null and everything is rebuilt; the first row of another function
    // also fails this check and clears what the last table left.
    if (m_tableWindow && m_tableFunction == QTest::currentTestFunction())
        return;
    tearDown();
    m_endpointDir = std::make_unique<QTemporaryDir>();
    writeEndpoint(m_site.fingerprint());
    m_fixture = std::make_unique<ModelServiceFixture>();
    // Set before startModel() builds the model and windows. A test that needs another host, such
    // as originRules(), changes it between init() and startModel().
    m_fixture->platform.bundleInfo.providerHost = siteAuthority(providerName);
    m_fixture->platform.bundleInfo.providerDomain = providerDomain;
    // A fresh object, so the list of titles starts empty. It is replaced only after tearDown()
    // above has destroyed the windows that refer to the old one.
    m_alerts = std::make_unique<HeldAlerts>();
}

void TestWebBridge::cleanup()
{
    // Tests that do not go through tablePage() have no table window and are always torn down here.
    // A failed row also drops the shared page, so the next row starts with a new one instead of
    // inheriting a broken state.
    if (!m_tableWindow || QTest::currentTestFailed())
        tearDown();
}

void TestWebBridge::tearDown()
{
    // This pointer does not own the window. Clearing it first keeps init() from taking the page
    // for reusable. The windows then go before the engine and the model they refer to. A second
    // call finds nothing left and does nothing.
    m_tableWindow.clear();
    m_windows.reset();
    m_engine.reset();
    m_fixture.reset();
}

// Builds the model, then the engine and the windows on top of it. Everything that has to be in
// place earlier, such as the provider host or the endpoint file, must be set before this call.
void TestWebBridge::startModel(bool connected)
{
    // Connects to a real service core, logs in and waits for nodes to arrive, so connected tests
    // start from a filled model. The other branch starts the model alone, and its requests find no
    // service.
    if (connected) {
        QVERIFY(m_fixture->connect());
        QVERIFY(m_fixture->service.login(*m_fixture->model->commands().rpc()));
        QTRY_VERIFY(!m_fixture->model->service().nodes().nodes().isEmpty());
    } else {
        m_fixture->startModel();
    }
    m_engine = std::make_unique<QQmlEngine>();
    // The windows get the path of the endpoint file, not its contents. A test can therefore
    // rewrite the file later and have a retry pick up the new address.
    m_windows = std::make_unique<CreateTunnelWindows>(*m_fixture->model, *m_alerts, *m_engine,
        m_endpointDir->filePath(QStringLiteral("provider-site.json")));
}

// Publishes the test's site (or another port) as the service would.
void TestWebBridge::writeEndpoint(const QString &fingerprint, quint16 port)
{
    // Opening with WriteOnly replaces what was there. A port of 0, the default, stands for the
    // test's own TLS site, so writeEndpoint(fingerprint) publishes a working address and only the
    // failure rows pass another port.
    QFile file(m_endpointDir->filePath(QStringLiteral("provider-site.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject { { QStringLiteral("port"), port ? port : m_site.serverPort() },
                                 { QStringLiteral("certificateSha256"), fingerprint } })
                   .toJson());
}

// Opens the window for this tunnel JSON, or for a new tunnel when the value is empty, and waits
// until the test page has set its title. Returns null if there is no window or the page is not
// ready within 30 seconds, so callers check the result first. Tests that expect the load to fail
// call m_windows->open() directly.
QQuickWindow *TestWebBridge::openPage(const QString &value)
{
    QQuickWindow *window = m_windows->open(value);
    if (!window)
        return nullptr;
    QObject *view = webView(window);
    if (!QTest::qWaitFor([&] { return view->property("title").toString() == QLatin1String("ready"); }, 30000))
        return nullptr;
    return window;
}

// Each row of a table of questions would otherwise cost a browser page
// load: the rows ask one page, opened for the table's first row with a model
// that is not connected. No row changes what the next one is answered.
QQuickWindow *TestWebBridge::tablePage()
{
    // Also true after a failed row, since tearDown() cleared the pointer, so a new page is opened
    // for the next one. The function's name is stored so that init() can tell a further row from a
    // new test.
    if (!m_tableWindow) {
        startModel(false);
        m_tableWindow = openPage();
        m_tableFunction = QTest::currentTestFunction();
    }
    return m_tableWindow;
}

// runJavaScript() returns before the script has run, and the handler's promise settles later
// still, so the answer travels through the title: "asking" first, then the JSON that outcome()
// writes. A timeout gives an empty object, whose "ok" equals neither true nor false, so a test
// comparing it fails.
QJsonObject TestWebBridge::ask(QQuickWindow *window, const QString &handler, const QString &body)
{
    QObject *view = webView(window);
    // The title must first leave the last answer behind, or that answer
    // would be read as this one's.
    QMetaObject::invokeMethod(
        view, "runJavaScript", Q_ARG(QString, QStringLiteral("document.title = 'asking';")));
    if (!QTest::qWaitFor(
            [&] { return view->property("title").toString() == QLatin1String("asking"); }, 20000))
        return {};
    // The handler name goes between quotes, but the body is pasted as script source, so it can be
    // an array, a number or undefined. Both are filled in by one arg() call, which leaves a "%1"
    // inside the body alone.
    QMetaObject::invokeMethod(
        view, "runJavaScript", Q_ARG(QString, QStringLiteral("outcome('%1', %2);").arg(handler, body)));
    if (!QTest::qWaitFor(
            [&] { return view->property("title").toString().startsWith(QLatin1Char('{')); }, 20000))
        return {};
    return QJsonDocument::fromJson(view->property("title").toString().toUtf8()).object();
}

void TestWebBridge::providerPageInMainFrameIsAnswered()
{
    startModel(false);
    // The tests that leave this setting alone get false from GetAdvancedMode. Turning it on shows
    // that the answer comes from the preferences and is not a fixed value.
    m_fixture->model->preferences().setAdvancedMode(true);
    QQuickWindow *window = openPage();
    QVERIFY(window);
    QCOMPARE(window->title(), QStringLiteral("创建隧道"));
    QCOMPARE(webView(window)->property("url").toUrl(),
        QUrl(QStringLiteral("https://") + siteAuthority(providerName) + pagePath));
    const QJsonObject answer
        = ask(window, QStringLiteral("OrvaneLauncher"), QStringLiteral("['GetAdvancedMode']"));
    QCOMPARE(answer.value(QStringLiteral("ok")), QJsonValue(true));
    QCOMPARE(answer.value(QStringLiteral("value")), QJsonValue(true));
}

void TestWebBridge::originRules_data()
{
    // A page is answered when it came over TLS from a host with at least one label before the
    // provider domain. So "a.b." in front of it passes and the bare domain does not.
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("plainHttp");
    QTest::addColumn<bool>("answered");
    // The browser turns the host to lower case when it parses the URL, so this page's origin still
    // matches the domain.
    QTest::newRow("upper-case host") << QStringLiteral("WWW.ORVANEFRP.LOCALHOST") << false << true;
    QTest::newRow("other label under the domain")
        << QStringLiteral("a.b.orvanefrp.localhost") << false << true;
    QTest::newRow("plain http") << providerName << true << false;
    QTest::newRow("bare domain") << providerDomain << false << false;
    // The provider's full name is at the start of this host, but the host ends in another domain,
    // so a check that only searched for the name would wrongly answer it.
    QTest::newRow("domain in the middle")
        << QStringLiteral("www.orvanefrp.localhost.evil.localhost") << false << false;
    // As plain text this host does end in "orvanefrp.localhost": it is "www" followed directly by
    // the domain. Only a comparison that includes the dot before the domain refuses it.
    QTest::newRow("domain without its dot") << QStringLiteral("wwworvanefrp.localhost") << false << false;
}

void TestWebBridge::originRules()
{
    QFETCH(QString, host);
    QFETCH(bool, plainHttp);
    QFETCH(bool, answered);
    // The page is served under this host; the pin follows it, so only the
    // origin rule decides.
    m_fixture->platform.bundleInfo.providerHost = siteAuthority(host);
    startModel(false);
    QQuickWindow *window = openPage();
    QVERIFY(window);
    // The window itself opens the page over TLS, so the plain row then moves the view to the
    // second site. The TLS page has already set the title to "ready", so the title alone would not
    // show that the view has moved; the scheme is waited for first.
    if (plainHttp) {
        QObject *view = webView(window);
        view->setProperty("url",
            QUrl(QStringLiteral("http://%1:%2%3").arg(host).arg(m_plainSite.serverPort()).arg(pagePath)));
        QTRY_COMPARE_WITH_TIMEOUT(view->property("url").toUrl().scheme(), QStringLiteral("http"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(view->property("title").toString(), QStringLiteral("ready"), 20000);
    }
    const QJsonObject answer
        = ask(window, QStringLiteral("OrvaneLauncher"), QStringLiteral("['GetAdvancedMode']"));
    if (answered) {
        QCOMPARE(answer.value(QStringLiteral("ok")), QJsonValue(true));
        QCOMPARE(answer.value(QStringLiteral("value")), QJsonValue(false));
    } else {
        QCOMPARE(answer.value(QStringLiteral("error")), QJsonValue(QStringLiteral("Invalid origin")));
    }
}

void TestWebBridge::subFrameIsRefused()
{
    startModel(false);
    QQuickWindow *window = openPage();
    QVERIFY(window);
    QObject *view = webView(window);
    // The frame's host and scheme are the ones that are answered in a main frame, so the refusal
    // can only come from its being a frame.
    view->setProperty(
        "url", QUrl(QStringLiteral("https://") + siteAuthority(providerName) + QStringLiteral("/framed")));
    QTRY_VERIFY_WITH_TIMEOUT(view->property("title").toString().startsWith(QLatin1Char('{')), 20000);
    const QJsonObject answer = QJsonDocument::fromJson(view->property("title").toString().toUtf8()).object();
    QCOMPARE(answer.value(QStringLiteral("error")), QJsonValue(QStringLiteral("Invalid origin")));
}

void TestWebBridge::envelope_data()
{
    // The first five rows send something other than a non-empty array of strings. The next two
    // send a well-formed message whose method the handler does not have, and the last three name a
    // known method but leave out what it needs.
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty array") << QStringLiteral("OrvaneLauncher") << QStringLiteral("[]")
                                 << QStringLiteral("Invalid data");
    QTest::newRow("a number") << QStringLiteral("OrvaneLauncher") << QStringLiteral("[1]")
                              << QStringLiteral("Invalid data");
    QTest::newRow("a single string") << QStringLiteral("OrvaneLauncher") << QStringLiteral("'GetUser'")
                                     << QStringLiteral("Invalid data");
    // GetListening alone is answered, as createTunnelMethods() shows. The number after it makes
    // the whole message invalid, even though the method takes no argument.
    QTest::newRow("text then a number")
        << QStringLiteral("CreateTunnel") << QStringLiteral("['GetListening', 2]")
        << QStringLiteral("Invalid data");
    QTest::newRow("nothing") << QStringLiteral("CreateTunnel") << QStringLiteral("undefined")
                             << QStringLiteral("Invalid data");
    // Method names are matched with their case: GetAdvancedMode with capitals is answered by this
    // same handler.
    QTest::newRow("wrong case") << QStringLiteral("OrvaneLauncher") << QStringLiteral("['getadvancedmode']")
                                << QStringLiteral("Method not found");
    // GetUser belongs to the OrvaneLauncher handler, so this row shows that the two handlers do
    // not share their methods.
    QTest::newRow("other handler's method") << QStringLiteral("CreateTunnel") << QStringLiteral("['GetUser']")
                                            << QStringLiteral("Method not found");
    // The method is known, so the missing argument is reported as invalid data and not as an
    // unknown method.
    QTest::newRow("create without its argument")
        << QStringLiteral("CreateTunnel") << QStringLiteral("['CreateTunnel']")
        << QStringLiteral("Invalid data");
    QTest::newRow("edit without its argument")
        << QStringLiteral("CreateTunnel") << QStringLiteral("['EditTunnel']")
        << QStringLiteral("Invalid data");
    QTest::newRow("auth without its argument")
        << QStringLiteral("CreateTunnel") << QStringLiteral("['AuthTunnel']")
        << QStringLiteral("Invalid data");
}

void TestWebBridge::envelope()
{
    QFETCH(QString, handler);
    QFETCH(QString, body);
    QFETCH(QString, error);
    QQuickWindow *window = tablePage();
    QVERIFY(window);
    const QJsonObject answer = ask(window, handler, body);
    QCOMPARE(answer.value(QStringLiteral("ok")), QJsonValue(false));
    QCOMPARE(answer.value(QStringLiteral("error")).toString(), error);
    // A refused message must not close the window. The next row also depends on it, since it asks
    // the same page.
    QVERIFY(window->isVisible());
}

void TestWebBridge::launcherMethods_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("none");
    // Qt Test runs a data function before init(), so this test's fixture does not exist yet. The
    // expected version is read from a fresh FakePlatform, which has the same defaults.
    QTest::newRow("launcher version") << QStringLiteral("['GetLauncherVersion']")
                                      << QJsonValue(FakePlatform().bundleInfo.launcherVersion) << false;
    QTest::newRow("service version before any")
        << QStringLiteral("['GetServiceVersion']") << QJsonValue(QString()) << false;
    // A spare string argument is accepted and ignored, whereas a spare number makes the message
    // invalid, as envelope() shows.
    QTest::newRow("argument ignored")
        << QStringLiteral("['GetServiceVersion', 'x']") << QJsonValue(QString()) << false;
    QTest::newRow("frpc version before any")
        << QStringLiteral("['GetFrpcVersion']") << QJsonValue(QString()) << false;
    // The value is a string that contains JSON, not an object, so the page has to parse it. The
    // same goes for the nodes and the notices.
    QTest::newRow("user before any") << QStringLiteral("['GetUser']") << QJsonValue(QStringLiteral("{}"))
                                     << false;
    QTest::newRow("no nodes") << QStringLiteral("['GetNodes']") << QJsonValue(QStringLiteral("{}")) << false;
    QTest::newRow("no notices") << QStringLiteral("['GetNotifications']") << QJsonValue(QStringLiteral("{}"))
                                << false;
    QTest::newRow("professional mode") << QStringLiteral("['GetAdvancedMode']") << QJsonValue(false) << false;
    QTest::newRow("listening") << QStringLiteral("['GetListening']") << QJsonValue(QStringLiteral("0[]"))
                               << false;
}

void TestWebBridge::launcherMethods()
{
    QFETCH(QString, body);
    QFETCH(QJsonValue, value);
    QFETCH(bool, none);
    QQuickWindow *window = tablePage();
    QVERIFY(window);
    // Chosen by the text of the row: "['GetListening']" goes to CreateTunnel, and the rows without
    // that word go to OrvaneLauncher. A new row whose body contains "Listening" would go to
    // CreateTunnel too.
    const QString handler = body.contains(QLatin1String("Listening")) ? QStringLiteral("CreateTunnel")
                                                                      : QStringLiteral("OrvaneLauncher");
    const QJsonObject answer = ask(window, handler, body);
    QCOMPARE(answer.value(QStringLiteral("ok")), QJsonValue(true));
    QCOMPARE(answer.value(QStringLiteral("none")).toBool(), none);
    QCOMPARE(answer.value(QStringLiteral("value")), value);
}

void TestWebBridge::launcherJsonFollowsTheService()
{
    startModel(true);
    QQuickWindow *window = openPage();
    QVERIFY(window);
    const ServiceMirror &service = m_fixture->model->service();
    // startModel() waits only for nodes. The user's state can arrive separately, and the exact
    // comparison below needs it settled first.
    QTRY_VERIFY(service.user().status() == User::LoggedIn);
    const QString user = ask(window, QStringLiteral("OrvaneLauncher"), QStringLiteral("['GetUser']"))
                             .value(QStringLiteral("value"))
                             .toString();
    QCOMPARE(user, ProtoJson::toJson(service.user()));
    QVERIFY(user.contains(QLatin1String("\"status\":\"LoggedIn\"")));
    const QString nodes = ask(window, QStringLiteral("OrvaneLauncher"), QStringLiteral("['GetNodes']"))
                              .value(QStringLiteral("value"))
                              .toString();
    NodeList list;
    // fromJson() returns its error as text, so an empty result means the node list was parsed.
    QCOMPARE(ProtoJson::fromJson(nodes, &list), QString());
    QCOMPARE(list.nodes_size(), service.nodes().nodes().size());
    // A protobuf map has no fixed order, so two JSON texts of the same list may differ. The nodes
    // are therefore compared one by one under their keys; together with the equal counts above,
    // this shows that neither side has a node the other lacks.
    for (auto it = service.nodes().nodes().cbegin(); it != service.nodes().nodes().cend(); ++it)
        QCOMPARE(ProtoJson::toJson(list.nodes().at(it.key())), ProtoJson::toJson(it.value()->proto()));
    const QString notices
        = ask(window, QStringLiteral("OrvaneLauncher"), QStringLiteral("['GetNotifications']"))
              .value(QStringLiteral("value"))
              .toString();
    QCOMPARE(notices, ProtoJson::toJson(service.notifications()));
    QCOMPARE(ask(window, QStringLiteral("OrvaneLauncher"), QStringLiteral("['GetServiceVersion']"))
                 .value(QStringLiteral("value"))
                 .toString(),
        QString::fromStdString(service.update().service_version()));
}

void TestWebBridge::createTunnelMethods_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("none");
    QTest::newRow("nothing to edit") << QStringLiteral("['GetEditTunnel']") << QJsonValue(QString()) << false;
    QTest::newRow("listening") << QStringLiteral("['GetListening']") << QJsonValue(QStringLiteral("0[]"))
                               << false;
    // This method resolves without a value. JSON cannot carry undefined, so the page's script
    // reports it as none being true with a null value.
    QTest::newRow("reload listening") << QStringLiteral("['ReloadListening']") << QJsonValue() << true;
}

void TestWebBridge::createTunnelMethods()
{
    QFETCH(QString, body);
    QFETCH(QJsonValue, value);
    QFETCH(bool, none);
    QQuickWindow *window = tablePage();
    QVERIFY(window);
    const QJsonObject answer = ask(window, QStringLiteral("CreateTunnel"), body);
    QCOMPARE(answer.value(QStringLiteral("ok")), QJsonValue(true));
    QCOMPARE(answer.value(QStringLiteral("none")).toBool(), none);
    QCOMPARE(answer.value(QStringLiteral("value")), none ? QJsonValue(QJsonValue::Null) : value);
}

void TestWebBridge::editTunnelIsHandedToThePage()
{
    startModel(false);
    // The Chinese characters check that the text survives the way to the page and back. The answer
    // is compared as text, so the JSON must come back exactly as it was given.
    const QString json = QStringLiteral(R"({"id":7,"name":"编辑 me","localPort":80})");
    QQuickWindow *window = openPage(json);
    QVERIFY(window);
    QCOMPARE(window->title(), QStringLiteral("编辑隧道"));
    const QJsonObject answer
        = ask(window, QStringLiteral("CreateTunnel"), QStringLiteral("['GetEditTunnel']"));
    QCOMPARE(answer.value(QStringLiteral("value")).toString(), json);
}

void TestWebBridge::unreadableTunnelKeepsWindowOpen()
{
    startModel(true);
    // The fixture's service already has tunnels, so the check is that their number stays the same,
    // not that it is zero.
    const qsizetype before = m_fixture->model->tunnelStore().tunnels().size();
    QQuickWindow *window = openPage();
    QVERIFY(window);
    // The JSON is well formed, but "colour" is not a field of a tunnel. The page gets the error as
    // its answer and no alert is raised, so the user can correct the form in the open window.
    const QJsonObject answer = ask(window, QStringLiteral("CreateTunnel"),
        QStringLiteral("['CreateTunnel', '{\"name\":\"x\",\"colour\":\"red\"}']"));
    QCOMPARE(answer.value(QStringLiteral("ok")), QJsonValue(false));
    QVERIFY(!answer.value(QStringLiteral("error")).toString().isEmpty());
    QVERIFY(window->isVisible());
    // A tunnel sent by mistake would reach the store only after a round trip to the service.
    // Without this wait the count would be compared too early to notice it.
    QTest::qWait(200);
    QCOMPARE(m_fixture->model->tunnelStore().tunnels().size(), before);
    QVERIFY(m_alerts->shown.isEmpty());
}

void TestWebBridge::createAddsTunnelAndCloses()
{
    startModel(true);
    // A QPointer turns null when the window is destroyed, which is how this test sees it close. A
    // plain pointer would be left dangling.
    QPointer<QQuickWindow> window = openPage();
    QVERIFY(window);
    // Does not use ask(): success destroys the window and its view, so there would be no title
    // left to read the answer from.
    QMetaObject::invokeMethod(webView(window), "runJavaScript",
        Q_ARG(QString, QStringLiteral("outcome('CreateTunnel', ['CreateTunnel', '%1'])").arg(newTunnel)));
    QTRY_VERIFY_WITH_TIMEOUT(!window, 20000);
    const auto &tunnels = m_fixture->model->tunnelStore().tunnels();
    QTRY_VERIFY(std::any_of(tunnels.cbegin(), tunnels.cend(),
        [](const TunnelModel *tunnel) { return tunnel->proto().name() == "web-made"; }));
    QVERIFY(m_alerts->shown.isEmpty());
}

void TestWebBridge::editChangesTunnelAndCloses()
{
    startModel(true);
    const auto &tunnels = m_fixture->model->tunnelStore().tunnels();
    QTRY_VERIFY(!tunnels.isEmpty());
    // A copy of the stored tunnel. Its JSON is taken before the note changes, so the window opens
    // with the old state and only the message from the page carries the new note.
    Tunnel tunnel = tunnels.first()->proto();
    const QString json = ProtoJson::toJson(tunnel);
    tunnel.set_note("changed on the page");
    QPointer<QQuickWindow> window = openPage(json);
    QVERIFY(window);
    // A tunnel's JSON may contain quotes or backslashes, so it is turned into a script string by
    // way of a one-element JSON array without its brackets. For example {"id":1} becomes
    // ["{\"id\":1}"], and dropping the first and last character leaves "{\"id\":1}", which the
    // script reads as the original text.
    QMetaObject::invokeMethod(webView(window), "runJavaScript",
        Q_ARG(QString,
            QStringLiteral("outcome('CreateTunnel', ['EditTunnel', %1])")
                .arg(QString::fromUtf8(
                    QJsonDocument(QJsonArray { ProtoJson::toJson(tunnel) }).toJson(QJsonDocument::Compact))
                         .mid(1)
                         .chopped(1))));
    QTRY_VERIFY_WITH_TIMEOUT(!window, 20000);
    QTRY_COMPARE(m_fixture->model->tunnelStore().tunnels().first()->proto().note(), "changed on the page");
}

void TestWebBridge::disconnectedClosesWithoutAlert()
{
    startModel(false);
    QPointer<QQuickWindow> window = openPage(QStringLiteral("{\"id\":1}"));
    QVERIFY(window);
    // With no service connected the edit cannot be delivered, yet the window closes and no alert
    // is raised. This differs from a call the service rejects, which
    // rejectionAlertsBeforeClosing() covers.
    QMetaObject::invokeMethod(webView(window), "runJavaScript",
        Q_ARG(QString, QStringLiteral("outcome('CreateTunnel', ['EditTunnel', '%1'])").arg(newTunnel)));
    QTRY_VERIFY_WITH_TIMEOUT(!window, 20000);
    QVERIFY(m_alerts->shown.isEmpty());
}

void TestWebBridge::rejectionAlertsBeforeClosing()
{
    startModel(true);
    // Creating a tunnel also goes through the service's UpdateTunnel call, so failing that method
    // rejects the create below.
    m_fixture->control().failMethod(
        QStringLiteral("UpdateTunnel"), grpc::Status(grpc::StatusCode::UNKNOWN, "node is full"));
    QPointer<QQuickWindow> window = openPage();
    QVERIFY(window);
    QMetaObject::invokeMethod(webView(window), "runJavaScript",
        Q_ARG(QString, QStringLiteral("outcome('CreateTunnel', ['CreateTunnel', '%1'])").arg(newTunnel)));
    QTRY_COMPARE_WITH_TIMEOUT(m_alerts->shown.size(), 1, 20000);
    // Gives the window time to close if it did not wait for the alert. It must still be there and
    // visible, and only answering the alert lets it go.
    QTest::qWait(300);
    QVERIFY(window);
    QVERIFY(window->isVisible());
    m_alerts->answerAll();
    QTRY_VERIFY_WITH_TIMEOUT(!window, 20000);
}

void TestWebBridge::authTunnelKeepsWindowOpen()
{
    startModel(true);
    QQuickWindow *window = openPage();
    QVERIFY(window);
    // Taken from the store, so the request names a tunnel the service knows.
    const qint32 id = m_fixture->model->tunnelStore().tunnels().first()->proto().id();
    const QJsonObject answer = ask(window, QStringLiteral("CreateTunnel"),
        QStringLiteral("['AuthTunnel', '{\"id\":%1,\"ip\":\"192.0.2.7\"}']").arg(id));
    QCOMPARE(answer.value(QStringLiteral("ok")), QJsonValue(true));
    QCOMPARE(answer.value(QStringLiteral("none")), QJsonValue(true));
    QVERIFY(window->isVisible());
    QVERIFY(m_alerts->shown.isEmpty());

    // Unreadable JSON is the service command's alert, then the empty reply.
    QObject *view = webView(window);
    // ask() would wait for an answer that cannot come while the alert is open. The script sets the
    // title to "asking" itself, in the same run, so the previous answer is gone before the new
    // request starts.
    QMetaObject::invokeMethod(view, "runJavaScript",
        Q_ARG(QString,
            QStringLiteral("document.title = 'asking'; outcome('CreateTunnel', ['AuthTunnel', '{']);")));
    QTRY_COMPARE_WITH_TIMEOUT(m_alerts->shown.size(), 1, 20000);
    // The page has had no reply yet: the promise in the page settles only after the alert has been
    // answered.
    QCOMPARE(view->property("title").toString(), QStringLiteral("asking"));
    m_alerts->answerAll();
    QTRY_VERIFY(view->property("title").toString().startsWith(QLatin1Char('{')));
    QVERIFY(window->isVisible());
}

void TestWebBridge::closeWindowMethodCloses()
{
    startModel(false);
    QPointer<QQuickWindow> window = openPage();
    QVERIFY(window);
    // Also watches the web view, to show that closing destroys the page with its window and does
    // not just hide it.
    QPointer<QObject> view = webView(window);
    QMetaObject::invokeMethod(
        view, "runJavaScript", Q_ARG(QString, QStringLiteral("outcome('CreateTunnel', ['CloseWindow'])")));
    QTRY_VERIFY_WITH_TIMEOUT(!window, 20000);
    QVERIFY(!view);
}

void TestWebBridge::openingAgainRaisesTheSameWindow()
{
    startModel(false);
    QQuickWindow *created = openPage();
    QVERIFY(created);
    // The value passed to open() identifies the window. The empty value finds the create window
    // again, {"id":3} gets a window of its own, and passing {"id":3} a second time returns that
    // one.
    QCOMPARE(m_windows->open(QString()), created);
    QQuickWindow *edited = m_windows->open(QStringLiteral("{\"id\":3}"));
    QVERIFY(edited);
    QVERIFY(edited != created);
    QCOMPARE(m_windows->open(QStringLiteral("{\"id\":3}")), edited);
    QCOMPARE(edited->minimumWidth(), 725);
    QCOMPARE(edited->maximumWidth(), 1000);
    QCOMPARE(edited->minimumHeight(), 400);
}

void TestWebBridge::otherCertificateIsRefused()
{
    // A certificate this browser has not seen: one it let through for an
    // earlier test stays allowed for the profile's life and raises no error.
    QVERIFY(m_site.useNewCertificate(m_certificateDir.path()));
    // Published after the certificate was replaced and different from the site's real fingerprint,
    // so the pin and the certificate shown do not agree. Later tests are not affected: init()
    // makes a new endpoint file from the site's current fingerprint.
    writeEndpoint(QString(64, QLatin1Char('0')));
    startModel(false);
    QQuickWindow *window = m_windows->open(QString());
    QVERIFY(window);
    QObject *view = webView(window);
    // The title never becomes "ready" here, so the test waits for the load to end instead and then
    // checks that the page did not appear.
    QTRY_VERIFY_WITH_TIMEOUT(
        !view->property("loading").toBool() && view->property("loadProgress").toInt() == 100, 20000);
    QVERIFY(view->property("title").toString() != QLatin1String("ready"));
    QTRY_COMPARE_WITH_TIMEOUT(window->property("failure").toString(),
        QStringLiteral("网站出示的证书不是本地服务发布的证书。"), 20000);
}

void TestWebBridge::loadFailureShowsOurMessageAndRetries_data()
{
    // "none" removes the endpoint file, "closed" publishes a port nobody listens on, and "mute"
    // one that accepts connections but stays silent. The last two share one message, since in both
    // the site gives no answer.
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("failure");

    QTest::newRow("no site published") << "none"
                                       << "本地服务没有提供这个页面，请确认它正在运行。";
    QTest::newRow("nothing listens on the port") << "closed"
                                                 << "本地服务的网站没有应答。";
    QTest::newRow("a program that never answers") << "mute"
                                                  << "本地服务的网站没有应答。";
}

// Instead of a blank page or the engine's own error page, the window tells
// what happened in our words, and its retry button reads the service's
// published address again: here the site has come up in the meantime.
void TestWebBridge::loadFailureShowsOurMessageAndRetries()
{
    QFETCH(QString, site);
    QFETCH(QString, failure);
    QTcpServer mute; // accepts into its backlog, never answers
    quint16 port = 0;
    if (site == QLatin1String("mute")) {
        QVERIFY(mute.listen(QHostAddress::LocalHost));
        port = mute.serverPort();
    } else if (site == QLatin1String("closed")) {
        // The probe closes at the end of this block, so its port is known but connections to it
        // are refused. The mute server is declared outside the block and keeps its port until the
        // test ends.
        QTcpServer probe; // a port that was free a moment ago
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    // init() has already published the working site, so the "none" row, whose port stayed 0, must
    // remove that file. Passing 0 on to writeEndpoint() would publish the working port again.
    if (port == 0)
        QVERIFY(QFile::remove(m_endpointDir->filePath(QStringLiteral("provider-site.json"))));
    else
        writeEndpoint(m_site.fingerprint(), port);
    startModel(false);

    QPointer<QQuickWindow> window = m_windows->open(QString());
    QVERIFY(window);
    // Shortens the window's own time limit for a load. The silent server never ends the load by
    // itself, so that row depends on this limit.
    window->setProperty("loadTimeoutMs", 1500);
    QTRY_VERIFY_WITH_TIMEOUT(failurePane(window), 20000);
    QCOMPARE(window->property("failure").toString(), failure);
    QObject *text = failurePane(window)->findChild<QObject *>(QStringLiteral("failureText"));
    QVERIFY(text);
    QCOMPARE(text->property("text").toString(), failure);

    // The button has the keyboard's focus: Return retries.
    writeEndpoint(m_site.fingerprint());
    QObject *retry = failurePane(window)->findChild<QObject *>(QStringLiteral("retryButton"));
    // A key pressed before the button has focus would go elsewhere and be lost. The working
    // address is written before the key is sent, because the retry reads the file.
    QTRY_VERIFY(retry->property("activeFocus").toBool());
    QTest::keyClick(window, Qt::Key_Return);
    QObject *view = webView(window);
    QTRY_COMPARE_WITH_TIMEOUT(view->property("title").toString(), QStringLiteral("ready"), 30000);
    // Gone, not hidden: nothing of it is left for a screen reader to read.
    QTRY_VERIFY(!failurePane(window));
    QCOMPARE(view->property("url").toUrl(),
        QUrl(QStringLiteral("https://") + siteAuthority(providerName) + pagePath));
}

// Another user's service holds the usual port: the service serves its site
// on another and publishes that; the window finds the page there, trusts
// the certificate published with it, and a tunnel made on the page reaches
// the service.
void TestWebBridge::pageComesFromThePublishedPortWhenTheUsualIsTaken()
{
    // Keeps its port for the whole test, so the service cannot bind the port it is told to use
    // below.
    QTcpServer squatter;
    QVERIFY(squatter.listen(QHostAddress::LocalHost));
    const QString usual = QLatin1Char(':') + QString::number(squatter.serverPort());
    // startModel(true) is not used here: the service needs these options before it starts, and the
    // windows must read the endpoint file the service itself writes.
    ServiceOptions options = m_fixture->options();
    options.providerPort = squatter.serverPort();
    options.providerDomain = providerDomain;
    options.providerHost = providerName + usual;
    options.providerDocsHost = QStringLiteral("docs.") + providerDomain + usual;
    // The launcher is still told the usual port, the one that is taken. Only the published
    // endpoint can lead the window to the right one.
    m_fixture->platform.bundleInfo.providerHost = options.providerHost;
    QVERIFY(m_fixture->startService(options));
    m_fixture->startModel();
    QVERIFY(m_fixture->waitConnected());
    QVERIFY(m_fixture->service.login(*m_fixture->model->commands().rpc()));
    QTRY_VERIFY(!m_fixture->model->service().nodes().nodes().isEmpty());
    // The service writes this file in its own container. It is read after the connection is up and
    // has to name a port other than the one that is taken.
    const QString endpointFile = ProviderSiteEndpoint::pathIn(options.container);
    const std::optional<ProviderSiteEndpoint> endpoint = ProviderSiteEndpoint::read(endpointFile);
    QVERIFY(endpoint);
    QVERIFY(endpoint->port != squatter.serverPort());
    m_engine = std::make_unique<QQmlEngine>();
    m_windows = std::make_unique<CreateTunnelWindows>(*m_fixture->model, *m_alerts, *m_engine, endpointFile);

    QPointer<QQuickWindow> window = m_windows->open(QString());
    QVERIFY(window);
    QObject *view = webView(window);
    // The page is ready once it shows the service's nodes. (Scripts run
    // into a page still loading would hold up its load.)
    QTRY_VERIFY_WITH_TIMEOUT(
        !view->property("loading").toBool() && view->property("loadProgress").toInt() == 100, 30000);
    // Each round runs a script that sets the title once the page offers a node that can be chosen,
    // then waits 100 ms with events running so the title can arrive. On a timeout the address,
    // title and failure text are printed.
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     QMetaObject::invokeMethod(view, "runJavaScript",
                         Q_ARG(QString,
                             QStringLiteral("if (document.querySelector('input[name=node]:not([disabled])'))"
                                            " document.title = 'nodes';")));
                     QTest::qWait(100);
                     return view->property("title").toString() == QLatin1String("nodes");
                 },
                 20000),
        qPrintable(view->property("url").toString() + QLatin1Char(' ') + view->property("title").toString()
            + QLatin1Char(' ') + window->property("failure").toString()));
    QCOMPARE(view->property("url").toUrl().port(), endpoint->port);
    // Fills in the service's own page, not the test's small one, so the ids and the input name
    // here must match that page. The click then goes the whole way through the page's script, the
    // handler and the service.
    QMetaObject::invokeMethod(view, "runJavaScript",
        Q_ARG(QString,
            QStringLiteral("document.getElementById('name').value = 'made-on-the-page';"
                           "document.querySelector('input[name=node]:not([disabled])').checked = true;"
                           "document.getElementById('localPort').value = '8081';"
                           "document.getElementById('remote').value = '23456';"
                           "document.getElementById('submit').click();")));
    QTRY_VERIFY_WITH_TIMEOUT(!window, 20000);
    const auto &tunnels = m_fixture->model->tunnelStore().tunnels();
    QTRY_VERIFY(std::any_of(tunnels.cbegin(), tunnels.cend(),
        [](const TunnelModel *tunnel) { return tunnel->proto().name() == "made-on-the-page"; }));
    QVERIFY(m_alerts->shown.isEmpty());
}

// A screen reader reads and fills the page's form through the window's
// accessibility tree, which must reach into the web document.
void TestWebBridge::pageFormIsReachableByAssistiveTechnology()
{
    // The engine takes its accessibility switches once, from the state
    // when its first window opens: CTest runs this case in a process of its
    // own, before any other window.
    if (m_casesRun > 1)
        QSKIP("runs on its own (tst_webbridge_accessibility)");
    // Qt's bridge to the accessibility bus switches on soon after start.
    QTRY_VERIFY2(QAccessible::isActive(), "no assistive technology is active");
    startModel(false);
    QQuickWindow *window = openPage();
    QVERIFY(window);
    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(window);
    QVERIFY(root);
    // The browser builds the web part of the tree after the page has loaded, so the first search
    // is repeated until the text field appears. The button is in the same form and is looked up
    // once after that.
    QTRY_VERIFY_WITH_TIMEOUT(
        findAccessible(root, QAccessible::EditableText, QStringLiteral("隧道名称")), 20000);
    QVERIFY(findAccessible(root, QAccessible::Button, QStringLiteral("创建")));
}

int main(int argc, char *argv[])
{
    // Qt WebEngine needs OpenGL contexts to be shared, and the attribute takes effect only if it
    // is set before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Declared after the application, so it is destroyed first and its web views and windows never
    // outlive it.
    TestWebBridge test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webbridge.moc"
