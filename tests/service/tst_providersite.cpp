// The provider web site a service core serves, reached over real TLS by a
// real HTTP client that pins the certificate the service published.

#include "ProviderSiteEndpoint.h"
#include "ServiceHarness.h"
#include "SiteCertificate.h"
#include "StateFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QSslKey>
#include <QSslSocket>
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

// Speaks raw bytes over TLS, as any local program can: the site is on a
// thread of its own, so this one may wait on its socket.
class RawClient {
public:
    explicit RawClient(quint16 port)
    {
        m_socket.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port, webHost);
    }
    bool encrypted() { return m_socket.isEncrypted() || m_socket.waitForEncrypted(10000); }
    void send(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }
    // One answer: its head and as much body as it announces.
    QByteArray readAnswer()
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000) {
            const qsizetype headEnd = m_received.indexOf("\r\n\r\n");
            if (headEnd >= 0) {
                const QByteArray head = m_received.left(headEnd).toLower();
                const qsizetype at = head.indexOf("content-length: ");
                const qsizetype length
                    = at < 0 ? 0 : head.mid(at + 16, head.indexOf('\r', at) - at - 16).toLongLong();
                const qsizetype end = headEnd + 4 + (m_headOnly ? 0 : length);
                if (m_received.size() >= end) {
                    QByteArray answer = m_received.left(end);
                    m_received.remove(0, end);
                    return answer;
                }
            }
            if (!m_socket.waitForReadyRead(100) && m_socket.state() != QAbstractSocket::ConnectedState)
                break;
            m_received += m_socket.readAll();
        }
        return std::exchange(m_received, {});
    }
    // Whether the site closes the connection within timeoutMs.
    bool closedBySite(int timeoutMs = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        while (m_socket.state() != QAbstractSocket::UnconnectedState && clock.elapsed() < timeoutMs) {
            m_socket.waitForReadyRead(50);
            m_received += m_socket.readAll();
        }
        return m_socket.state() == QAbstractSocket::UnconnectedState;
    }
    void expectHeadOnly(bool headOnly) { m_headOnly = headOnly; }

private:
    QSslSocket m_socket;
    QByteArray m_received;
    bool m_headOnly = false;
};

QByteArray statusLine(const QByteArray &answer)
{
    return answer.left(answer.indexOf("\r\n"));
}

QByteArray getRequest(const QByteArray &extraHeaders = {})
{
    return "GET / HTTP/1.1\r\nHost: " + webHost.toLatin1() + "\r\n" + extraHeaders + "\r\n";
}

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
    void takenPortMovesTheSite();
    void stopWithdrawsTheEndpoint();
    void listensOnLoopbackOnly();
    void refusedRequestsCloseTheConnection_data();
    void refusedRequestsCloseTheConnection();
    void keptAliveUntilTheClientCloses();
    void silentConnectionsNeverStopNewOnes();
    void slowClientsAreLetGo_data();
    void slowClientsAreLetGo();

private:
    bool startSite(const ServiceOptions &options);
    bool startSite() { return startSite(m_harness->options()); }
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

bool ProviderSiteTest::startSite(const ServiceOptions &options)
{
    if (!m_harness->start(options))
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

void ProviderSiteTest::takenPortMovesTheSite()
{
    // Another user's service, or any program, on the usual port.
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
    QVERIFY(startSite(options));

    QVERIFY(m_endpoint.port != squatter.serverPort());
    const QString said = m_harness->diagnostics.join(QLatin1Char('\n'));
    QVERIFY2(said.contains(QStringLiteral("Provider site on 127.0.0.1:%1 as https://%2:%1/")
                               .arg(m_endpoint.port)
                               .arg(webHost)),
        qPrintable(said));
    const Answer answer = m_client->get(webHost, QStringLiteral("/_launcher/create-tunnel"));
    QCOMPARE(answer.status, 200);
    QCOMPARE(QString::fromLatin1(answer.peer.digest(QCryptographicHash::Sha256).toHex()),
        m_endpoint.certificateSha256);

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

void ProviderSiteTest::refusedRequestsCloseTheConnection_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("status");

    const QByteArray host = "Host: " + webHost.toLatin1() + "\r\n";
    // Announced, never sent: the answer must come without waiting for it.
    QTest::newRow("POST of 200 MB") << "POST /_launcher/create-tunnel HTTP/1.1\r\n" + host
            + "Content-Length: 200000000\r\n\r\n"
                                    << QByteArray("HTTP/1.1 405 Method Not Allowed");
    QTest::newRow("GET with a body") << "GET / HTTP/1.1\r\n" + host + "Content-Length: 10\r\n\r\n"
                                     << QByteArray("HTTP/1.1 413 Content Too Large");
    QTest::newRow("chunked body") << "GET / HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n"
                                  << QByteArray("HTTP/1.1 413 Content Too Large");
    QTest::newRow("lengths that disagree")
        << "GET / HTTP/1.1\r\n" + host + "Content-Length: 0\r\nContent-Length: 5\r\n\r\n"
        << QByteArray("HTTP/1.1 400 Bad Request");
    QTest::newRow("head over 16 KiB")
        << "GET / HTTP/1.1\r\n" + host + "X-Filler: " + QByteArray(qsizetype(16) * 1024, 'a') + "\r\n\r\n"
        << QByteArray("HTTP/1.1 431 Request Header Fields Too Large");
    QTest::newRow("head that never ends") << "GET / HTTP/1.1\r\n" + host + QByteArray(20000, 'a')
                                          << QByteArray("HTTP/1.1 431 Request Header Fields Too Large");
    QTest::newRow("junk") << QByteArray("\x16\x03\x01\x02\x00junk\r\n\r\n", 14)
                          << QByteArray("HTTP/1.1 400 Bad Request");
    QTest::newRow("junk without a line end")
        << QByteArray(300, '\xff') << QByteArray("HTTP/1.1 400 Bad Request");
    QTest::newRow("folded header") << "GET / HTTP/1.1\r\n" + host + "X-A: 1\r\n  2\r\n\r\n"
                                   << QByteArray("HTTP/1.1 400 Bad Request");
    QTest::newRow("HTTP/2") << "GET / HTTP/2.0\r\n" + host + "\r\n"
                            << QByteArray("HTTP/1.1 505 HTTP Version Not Supported");
    QTest::newRow("client asks to close")
        << getRequest("Connection: close\r\n") << QByteArray("HTTP/1.1 200 OK");
    QTest::newRow("HTTP/1.0") << "GET / HTTP/1.0\r\n" + host + "\r\n" << QByteArray("HTTP/1.1 200 OK");
}

// A refusal leaves nothing half-read behind it: the site answers and closes,
// and it never waits for a body it will not read.
void ProviderSiteTest::refusedRequestsCloseTheConnection()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, status);
    QVERIFY(startSite());

    RawClient client(m_endpoint.port);
    QVERIFY(client.encrypted());
    // A good request first: the refusal must also come on a used connection.
    client.send(getRequest());
    QCOMPARE(statusLine(client.readAnswer()), QByteArray("HTTP/1.1 200 OK"));
    client.send(request);
    const QByteArray answer = client.readAnswer();
    QCOMPARE(statusLine(answer), status);
    QVERIFY2(answer.contains("\r\nConnection: close\r\n"), answer.constData());
    QVERIFY(answer.contains("\r\nX-Frame-Options: DENY\r\n"));
    QVERIFY(client.closedBySite());
    // And the site goes on serving.
    QCOMPARE(m_client->get(webHost, QStringLiteral("/")).status, 200);
}

void ProviderSiteTest::keptAliveUntilTheClientCloses()
{
    QVERIFY(startSite());
    RawClient client(m_endpoint.port);
    QVERIFY(client.encrypted());
    // Three requests in one write are answered in order, HEAD without a body.
    client.send(getRequest() + "HEAD /assets/site.css HTTP/1.1\r\nHost: " + webHost.toLatin1() + "\r\n\r\n"
        + "GET /nothing HTTP/1.1\r\nHost: " + webHost.toLatin1() + "\r\n\r\n");
    QCOMPARE(statusLine(client.readAnswer()), QByteArray("HTTP/1.1 200 OK"));
    client.expectHeadOnly(true);
    const QByteArray head = client.readAnswer();
    client.expectHeadOnly(false);
    QCOMPARE(statusLine(head), QByteArray("HTTP/1.1 200 OK"));
    QVERIFY(head.contains("Content-Type: text/css"));
    QVERIFY(head.endsWith("\r\n\r\n"));
    const QByteArray missing = client.readAnswer();
    QCOMPARE(statusLine(missing), QByteArray("HTTP/1.1 404 Not Found"));
    QVERIFY(!missing.contains("Connection: close"));
    QVERIFY(!client.closedBySite(300));
}

// Connections that never say a word, more of them than the site keeps:
// each new one takes the place of a silent one, and the page is served at
// once, while they are open and after they are gone.
void ProviderSiteTest::silentConnectionsNeverStopNewOnes()
{
    QVERIFY(startSite());
    std::vector<std::unique_ptr<QTcpSocket>> silent;
    for (int i = 0; i < 100; ++i) {
        silent.push_back(std::make_unique<QTcpSocket>());
        silent.back()->connectToHost(QHostAddress::LocalHost, m_endpoint.port);
        QVERIFY(silent.back()->waitForConnected(5000));
    }
    QCOMPARE(m_client->get(webHost, QStringLiteral("/_launcher/create-tunnel")).status, 200);
    silent.clear();
    for (int i = 0; i < 3; ++i) {
        SiteClient fresh(m_endpoint.port, m_endpoint.certificateSha256);
        QCOMPARE(fresh.get(webHost, QStringLiteral("/_launcher/create-tunnel")).status, 200);
    }
}

void ProviderSiteTest::slowClientsAreLetGo_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<int>("closedAfterMs"); // at the earliest

    // The limits below: 300 ms to finish the handshake, 400 ms for a
    // request, 600 ms between requests.
    QTest::newRow("no handshake") << "silent" << 300;
    QTest::newRow("no request after the handshake") << "encrypted" << 400;
    QTest::newRow("half a request") << "half" << 400;
    QTest::newRow("a request sent byte by byte, too slowly") << "trickle" << 400;
    QTest::newRow("idle after an answer") << "answered" << 600;
}

void ProviderSiteTest::slowClientsAreLetGo()
{
    QFETCH(QString, client);
    QFETCH(int, closedAfterMs);
    ServiceOptions options = m_harness->options();
    options.siteLimits.handshake = std::chrono::milliseconds(300);
    options.siteLimits.request = std::chrono::milliseconds(400);
    options.siteLimits.idle = std::chrono::milliseconds(600);
    QVERIFY(startSite(options));

    QElapsedTimer clock;
    if (client == QLatin1String("silent")) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_endpoint.port);
        QVERIFY(socket.waitForConnected(5000));
        clock.start();
        QVERIFY(QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 5000));
    } else {
        RawClient raw(m_endpoint.port);
        QVERIFY(raw.encrypted());
        clock.start();
        if (client == QLatin1String("half")) {
            raw.send("GET / HTTP/1.1\r\nHost: ");
        } else if (client == QLatin1String("trickle")) {
            // Each byte in time for an idle limit, the request as a whole not.
            for (const char c : getRequest().left(12)) {
                raw.send(QByteArray(1, c));
                QTest::qWait(50);
            }
        } else if (client == QLatin1String("answered")) {
            raw.send(getRequest());
            QCOMPARE(statusLine(raw.readAnswer()), QByteArray("HTTP/1.1 200 OK"));
            clock.restart();
        }
        QVERIFY(raw.closedBySite(5000));
    }
    QVERIFY2(clock.elapsed() >= closedAfterMs - 50, qPrintable(QString::number(clock.elapsed())));
}

QTEST_GUILESS_MAIN(ProviderSiteTest)
#include "tst_providersite.moc"
