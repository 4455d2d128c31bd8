// The provider web site a service core serves, reached over real TLS by a
// real HTTP client that pins the certificate the service published.

#include "ProviderSiteEndpoint.h"
#include "ServiceHarness.h"
#include "SiteCertificate.h"
#include "StateFile.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QSslKey>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

const QString webHost = QStringLiteral("provider.example");
const QString docsHost = QStringLiteral("docs.provider.example");
const QByteArray policy = "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
                          "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

struct Answer {
    int status = 0;
    QByteArray body;
    QList<QSslError> sslErrors;
    QSslCertificate peer;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QHash<QByteArray, QByteArray> headers;
};

// Asks the site the way a browser that resolves *.localhost itself would:
// connects to 127.0.0.1, names the host in the Host header and the TLS peer
// name, and accepts the self-signed certificate only when it is the pinned one.
class SiteClient {
public:
    SiteClient(quint16 port, QString pinned)
        : m_port(port)
        , m_pinned(std::move(pinned))
    {
    }

    // The TLS peer name is one the certificate carries unless told otherwise:
    // the Host header alone decides which site answers.
    Answer ask(
        const QByteArray &method, const QString &host, const QString &path, const QString &peerName = webHost)
    {
        QNetworkRequest request(QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_port).arg(path)));
        request.setRawHeader("Host", QStringLiteral("%1:%2").arg(host).arg(m_port).toUtf8());
        request.setPeerVerifyName(peerName);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain"));
        QNetworkReply *reply = nullptr;
        if (method == "HEAD")
            reply = m_network.head(request); // so that the client expects no body
        else if (method == "POST")
            reply = m_network.post(request, QByteArray("name=x"));
        else
            reply = m_network.sendCustomRequest(request, method);
        Answer answer;
        QObject::connect(reply, &QNetworkReply::sslErrors, reply, [&](const QList<QSslError> &errors) {
            answer.sslErrors = errors;
            const QSslCertificate peer = reply->sslConfiguration().peerCertificate();
            const bool pinned
                = QString::fromLatin1(peer.digest(QCryptographicHash::Sha256).toHex()) == m_pinned;
            const bool onlySelfSigned = std::all_of(errors.begin(), errors.end(),
                [](const QSslError &e) { return e.error() == QSslError::SelfSignedCertificate; });
            if (pinned && onlySelfSigned)
                reply->ignoreSslErrors(errors);
        });
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000))
            qWarning("no answer from the site");
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.body = reply->readAll();
        answer.peer = reply->sslConfiguration().peerCertificate();
        answer.error = reply->error();
        for (const auto &[name, value] : reply->rawHeaderPairs())
            answer.headers.insert(name.toLower(), value);
        reply->deleteLater();
        return answer;
    }
    Answer get(const QString &host, const QString &path) { return ask("GET", host, path); }

private:
    QNetworkAccessManager m_network;
    quint16 m_port;
    QString m_pinned;
};

std::optional<ProviderSiteEndpoint> readEndpoint(const QString &container)
{
    return ProviderSiteEndpoint::read(ProviderSiteEndpoint::pathIn(container));
}

QFile::Permissions ownerReadWrite()
{
    return QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
}

} // namespace

class ProviderSiteTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void answersByHostAndPath_data();
    void answersByHostAndPath();
    void onlyGetAndHead_data();
    void onlyGetAndHead();
    void everyAnswerCarriesSecurityHeaders_data();
    void everyAnswerCarriesSecurityHeaders();
    void certificateNamesTheSiteForAYear();
    void endpointFileMatchesServedCertificate();
    void restartKeepsTheCertificate();
    void unfitCertificateIsReplaced_data();
    void unfitCertificateIsReplaced();
    void portInUseLeavesGrpcWorking();
    void stopWithdrawsTheEndpoint();
    void listensOnLoopbackOnly();

private:
    bool startSite();
    QString container() const;
    QString certificatePath() const { return m_harness->stateDir() + QStringLiteral("/provider-site.pem"); }

    std::unique_ptr<ServiceHarness> m_harness;
    ProviderSiteEndpoint m_endpoint;
    std::unique_ptr<SiteClient> m_client;
};

QString ProviderSiteTest::container() const
{
    return m_harness->options().container;
}

bool ProviderSiteTest::startSite()
{
    if (!m_harness->start())
        return false;
    const std::optional<ProviderSiteEndpoint> endpoint = readEndpoint(container());
    if (!endpoint)
        return false;
    m_endpoint = *endpoint;
    m_client = std::make_unique<SiteClient>(m_endpoint.port, m_endpoint.certificateSha256);
    return true;
}

void ProviderSiteTest::init()
{
    m_client.reset();
    m_harness = std::make_unique<ServiceHarness>();
}

void ProviderSiteTest::answersByHostAndPath_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("contains");

    const QByteArray html = "text/html; charset=utf-8";
    const QByteArray text = "text/plain; charset=utf-8";
    QTest::newRow("create-tunnel page") << webHost << "/_launcher/create-tunnel" << 200 << html
                                        << QByteArray("src=\"/assets/create-tunnel.js\"");
    QTest::newRow("its script") << webHost << "/assets/create-tunnel.js" << 200
                                << QByteArray("text/javascript; charset=utf-8")
                                << QByteArray("messageHandlers");
    QTest::newRow("style sheet") << webHost << "/assets/site.css" << 200
                                 << QByteArray("text/css; charset=utf-8")
                                 << QByteArray("prefers-color-scheme: dark");
    QTest::newRow("home") << webHost << "/" << 200 << html << QByteArray("<title>OrvaneFrp</title>");
    QTest::newRow("account page") << webHost << "/user/" << 200 << html << QByteArray("管理面板");
    QTest::newRow("demo avatar") << webHost << "/avatar/10086.png" << 200 << QByteArray("image/png")
                                 << QByteArray("\x89PNG\r\n");
    QTest::newRow("docs home") << docsHost << "/" << 200 << html << QByteArray("帮助文档");
    QTest::newRow("host in upper case") << "DOCS.Provider.Example"
                                        << "/" << 200 << html << QByteArray("帮助文档");

    QTest::newRow("unknown path") << webHost << "/download" << 404 << text << QByteArray("Not Found");
    QTest::newRow("page with a trailing slash")
        << webHost << "/_launcher/create-tunnel/" << 404 << text << QByteArray();
    QTest::newRow("account page without its slash") << webHost << "/user" << 404 << text << QByteArray();
    QTest::newRow("unknown account's avatar")
        << webHost << "/avatar/10087.png" << 404 << text << QByteArray();
    QTest::newRow("avatar of id 0") << webHost << "/avatar/0.png" << 404 << text << QByteArray();
    QTest::newRow("avatar in another format")
        << webHost << "/avatar/10086.jpg" << 404 << text << QByteArray();
    QTest::newRow("page file by name") << webHost << "/create-tunnel.html" << 404 << text << QByteArray();
    QTest::newRow("web page on the docs host") << docsHost << "/user/" << 404 << text << QByteArray();
    QTest::newRow("create page on the docs host")
        << docsHost << "/_launcher/create-tunnel" << 404 << text << QByteArray();
    QTest::newRow("another site's name") << "attacker.example"
                                         << "/_launcher/create-tunnel" << 421 << text << QByteArray();
    QTest::newRow("a name that only ends like ours") << "evilprovider.example"
                                                     << "/" << 421 << text << QByteArray();
}

void ProviderSiteTest::answersByHostAndPath()
{
    QFETCH(QString, host);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, contains);
    QVERIFY(startSite());

    const Answer answer = m_client->get(host, path);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.headers.value("content-type"), type);
    QVERIFY2(answer.body.contains(contains), answer.body.left(200).constData());
    QCOMPARE(answer.headers.value("content-length").toLongLong(), answer.body.size());
}

void ProviderSiteTest::onlyGetAndHead_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<int>("status");

    QTest::newRow("HEAD") << QByteArray("HEAD") << 200;
    QTest::newRow("POST") << QByteArray("POST") << 405;
    QTest::newRow("PUT") << QByteArray("PUT") << 405;
    QTest::newRow("DELETE") << QByteArray("DELETE") << 405;
    QTest::newRow("OPTIONS") << QByteArray("OPTIONS") << 405;
}

void ProviderSiteTest::onlyGetAndHead()
{
    QFETCH(QByteArray, method);
    QFETCH(int, status);
    QVERIFY(startSite());
    const QString page = QStringLiteral("/_launcher/create-tunnel");

    const Answer answer = m_client->ask(method, webHost, page);
    QCOMPARE(answer.status, status);
    if (method == "HEAD") {
        // The headers of the page without its body.
        const Answer full = m_client->get(webHost, page);
        QVERIFY(answer.body.isEmpty());
        QCOMPARE(answer.headers.value("content-length").toLongLong(), full.body.size());
        QCOMPARE(answer.headers.value("content-type"), full.headers.value("content-type"));
    } else {
        QCOMPARE(answer.headers.value("allow"), QByteArray("GET, HEAD"));
        QVERIFY(!answer.body.contains("<html"));
    }
    // The connection is still good for the next request.
    QCOMPARE(m_client->get(webHost, QStringLiteral("/")).status, 200);
}

void ProviderSiteTest::everyAnswerCarriesSecurityHeaders_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("cacheControl");

    QTest::newRow("page") << webHost << "/_launcher/create-tunnel" << QByteArray("no-store");
    QTest::newRow("docs page") << docsHost << "/" << QByteArray("no-store");
    QTest::newRow("script") << webHost << "/assets/create-tunnel.js" << QByteArray("no-cache");
    QTest::newRow("avatar") << webHost << "/avatar/10086.png" << QByteArray("no-cache");
    QTest::newRow("not found") << webHost << "/nothing" << QByteArray("no-store");
    QTest::newRow("other host") << "other.example"
                                << "/" << QByteArray("no-store");
}

void ProviderSiteTest::everyAnswerCarriesSecurityHeaders()
{
    QFETCH(QString, host);
    QFETCH(QString, path);
    QFETCH(QByteArray, cacheControl);
    QVERIFY(startSite());

    const Answer answer = m_client->get(host, path);
    QVERIFY(answer.status != 0);
    QCOMPARE(answer.headers.value("content-security-policy"), policy);
    QCOMPARE(answer.headers.value("x-content-type-options"), QByteArray("nosniff"));
    QCOMPARE(answer.headers.value("x-frame-options"), QByteArray("DENY"));
    QCOMPARE(answer.headers.value("referrer-policy"), QByteArray("no-referrer"));
    QCOMPARE(answer.headers.value("cache-control"), cacheControl);
}

void ProviderSiteTest::certificateNamesTheSiteForAYear()
{
    QVERIFY(startSite());

    const Answer answer = m_client->get(webHost, QStringLiteral("/"));
    QCOMPARE(answer.status, 200);
    // Trusted only through the pin: self-signed, but for the right name.
    QCOMPARE(answer.sslErrors.size(), 1);
    QCOMPARE(answer.sslErrors.first().error(), QSslError::SelfSignedCertificate);

    const QSslCertificate served = answer.peer;
    QStringList names = served.subjectAlternativeNames().values(QSsl::DnsEntry);
    names.sort();
    QCOMPARE(names, QStringList({ docsHost, webHost }));
    QCOMPARE(served.publicKey().algorithm(), QSsl::Ec);
    QCOMPARE(served.publicKey().length(), 256);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QVERIFY(served.effectiveDate() <= now);
    QVERIFY(served.effectiveDate() > now.addSecs(-3600));
    QCOMPARE(served.effectiveDate().daysTo(served.expiryDate()), SiteCertificate::validityDays);

    // A name the certificate does not carry is a mismatch.
    const Answer wrongName
        = m_client->ask("GET", webHost, QStringLiteral("/"), QStringLiteral("other.example"));
    QVERIFY(std::any_of(wrongName.sslErrors.begin(), wrongName.sslErrors.end(),
        [](const QSslError &e) { return e.error() == QSslError::HostNameMismatch; }));
    QCOMPARE(wrongName.error, QNetworkReply::SslHandshakeFailedError);
}

void ProviderSiteTest::endpointFileMatchesServedCertificate()
{
    QVERIFY(startSite());

    const Answer answer = m_client->get(webHost, QStringLiteral("/"));
    QCOMPARE(answer.status, 200);
    QCOMPARE(QString::fromLatin1(answer.peer.digest(QCryptographicHash::Sha256).toHex()),
        m_endpoint.certificateSha256);
    QCOMPARE(QFileInfo(ProviderSiteEndpoint::pathIn(container())).permissions(), ownerReadWrite());

    // The key and certificate are kept owner-only.
    QCOMPARE(QFileInfo(certificatePath()).permissions(), ownerReadWrite());
    QFile kept(certificatePath());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    const std::optional<SiteCertificate> stored = SiteCertificate::fromPem(kept.readAll());
    QVERIFY(stored);
    QCOMPARE(stored->certificate, answer.peer);

    // A client pinning another certificate does not get the page.
    SiteClient other(m_endpoint.port, QString(64, QLatin1Char('0')));
    const Answer refused = other.get(webHost, QStringLiteral("/"));
    QCOMPARE(refused.error, QNetworkReply::SslHandshakeFailedError);
    QVERIFY(refused.body.isEmpty());
}

void ProviderSiteTest::restartKeepsTheCertificate()
{
    QVERIFY(startSite());
    const QString first = m_endpoint.certificateSha256;
    QVERIFY(
        m_harness->diagnostics.join(QLatin1Char('\n')).contains(QStringLiteral("Created the provider site")));

    m_harness->core.reset();
    m_harness->diagnostics.clear();
    QVERIFY(startSite());
    QCOMPARE(m_endpoint.certificateSha256, first);
    QVERIFY(!m_harness->diagnostics.join(QLatin1Char('\n'))
                 .contains(QStringLiteral("Created the provider site")));
    QCOMPARE(QString::fromLatin1(
                 m_client->get(webHost, QStringLiteral("/")).peer.digest(QCryptographicHash::Sha256).toHex()),
        first);
}

void ProviderSiteTest::unfitCertificateIsReplaced_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("daysLeft");
    QTest::addColumn<QString>("spoil"); // what is done to the file after it is written
    QTest::addColumn<bool>("replaced");

    const QStringList ours { webHost, docsHost };
    QTest::newRow("plenty of time left") << ours << 200 << QString() << false;
    QTest::newRow("31 days left") << ours << 31 << QString() << false;
    QTest::newRow("29 days left") << ours << 29 << QString() << true;
    QTest::newRow("expired") << ours << -1 << QString() << true;
    QTest::newRow("a name missing") << QStringList { webHost } << 200 << QString() << true;
    QTest::newRow("a name too many") << QStringList { webHost, docsHost, QStringLiteral("x.example") } << 200
                                     << QString() << true;
    QTest::newRow("key of another certificate") << ours << 200 << QStringLiteral("other key") << true;
    QTest::newRow("not PEM") << ours << 200 << QStringLiteral("garbage") << true;
}

void ProviderSiteTest::unfitCertificateIsReplaced()
{
    QFETCH(QStringList, names);
    QFETCH(int, daysLeft);
    QFETCH(QString, spoil);
    QFETCH(bool, replaced);

    const QDateTime now = QDateTime::currentDateTimeUtc();
    QString error;
    std::optional<SiteCertificate> old
        = SiteCertificate::generate(names, now.addDays(daysLeft - 365), now.addDays(daysLeft), &error);
    QVERIFY2(old, qPrintable(error));
    QByteArray pem = old->toPem();
    if (spoil == QLatin1String("other key")) {
        const std::optional<SiteCertificate> other
            = SiteCertificate::generate(names, now, now.addDays(200), &error);
        QVERIFY(other);
        pem = other->key.toPem() + old->certificate.toPem();
    } else if (spoil == QLatin1String("garbage")) {
        pem = "-----BEGIN PRIVATE KEY-----\nnot a key\n";
    }
    QVERIFY(QDir().mkpath(m_harness->stateDir()));
    QCOMPARE(StateFile(certificatePath()).write(pem), QString());

    QVERIFY(startSite());
    const QString oldFingerprint = old->fingerprint();
    QCOMPARE(m_endpoint.certificateSha256 != oldFingerprint, replaced);
    const Answer answer = m_client->get(webHost, QStringLiteral("/"));
    QCOMPARE(answer.status, 200);
    QCOMPARE(QString::fromLatin1(answer.peer.digest(QCryptographicHash::Sha256).toHex()),
        m_endpoint.certificateSha256);
    if (replaced) {
        QCOMPARE(answer.peer.effectiveDate().daysTo(answer.peer.expiryDate()), SiteCertificate::validityDays);
        QCOMPARE(QFileInfo(certificatePath()).permissions(), ownerReadWrite());
    }
}

void ProviderSiteTest::portInUseLeavesGrpcWorking()
{
    QTcpServer squatter;
    QVERIFY(squatter.listen(QHostAddress::LocalHost));
    // A file from an earlier run must not point the launcher at the squatter.
    const QString endpointPath = ProviderSiteEndpoint::pathIn(container());
    QVERIFY(QDir().mkpath(QFileInfo(endpointPath).path()));
    QCOMPARE(StateFile(endpointPath)
                 .write(ProviderSiteEndpoint { squatter.serverPort(), QString(64, 'a') }.toJson()),
        QString());

    ServiceOptions options = m_harness->options();
    options.providerPort = squatter.serverPort();
    QVERIFY(m_harness->start(options));

    const QString said = m_harness->diagnostics.join(QLatin1Char('\n'));
    QVERIFY2(said.contains(QStringLiteral("The provider site is not served: cannot listen on 127.0.0.1:%1")
                               .arg(squatter.serverPort())),
        qPrintable(said));
    QVERIFY(!QFile::exists(endpointPath));

    const VelmuxServiceAsyncClient client = m_harness->client();
    QVERIFY(m_harness->login(client));
    StreamRecorder<TunnelUpdate> tunnels(client);
    QVERIFY(tunnels.waitForCount(1));
}

void ProviderSiteTest::stopWithdrawsTheEndpoint()
{
    QVERIFY(startSite());
    const QString endpointPath = ProviderSiteEndpoint::pathIn(container());
    QVERIFY(QFile::exists(endpointPath));

    m_harness->core->stop();
    QVERIFY(!QFile::exists(endpointPath));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_endpoint.port);
    QVERIFY(!socket.waitForConnected(2000));
}

void ProviderSiteTest::listensOnLoopbackOnly()
{
    QVERIFY(startSite());
    QHostAddress outside;
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol)
            outside = address;
    }
    if (outside.isNull())
        QSKIP("This machine has no address besides loopback");

    QTcpSocket socket;
    socket.connectToHost(outside, m_endpoint.port);
    QVERIFY(!socket.waitForConnected(2000));
    QCOMPARE(socket.error(), QAbstractSocket::ConnectionRefusedError);
}

QTEST_GUILESS_MAIN(ProviderSiteTest)
#include "tst_providersite.moc"
