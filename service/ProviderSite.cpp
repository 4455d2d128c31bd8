#include "ProviderSite.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QUrl>

namespace {

using Status = QHttpServerResponder::StatusCode;

// A client that opens a connection and never finishes the handshake is let go.
constexpr int handshakeTimeoutMs = 10000;

enum class Where { Web, Docs, Any };

struct Page {
    Where where;
    const char *path;
    const char *resource; // under :/provider-site/
    const char *type;
};

constexpr char html[] = "text/html; charset=utf-8";

constexpr Page pages[] = {
    { Where::Web, "/", "home.html", html },
    { Where::Web, "/user/", "user.html", html },
    { Where::Web, "/_launcher/create-tunnel", "create-tunnel.html", html },
    { Where::Docs, "/", "docs.html", html },
    { Where::Any, "/assets/site.css", "site.css", "text/css; charset=utf-8" },
    { Where::Any, "/assets/create-tunnel.js", "create-tunnel.js", "text/javascript; charset=utf-8" },
    { Where::Any, "/assets/logo.svg", "logo.svg", "image/svg+xml" },
};

constexpr char plainText[] = "text/plain; charset=utf-8";

struct Answer {
    Status status = Status::NotFound;
    QByteArray type = plainText;
    QByteArray body = "Not Found\n";
};

QByteArray resource(const char *name)
{
    QFile file(QStringLiteral(":/provider-site/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::optional<int> avatarAccount(const QString &path)
{
    static const QRegularExpression pattern(QStringLiteral("^/avatar/([1-9][0-9]{0,8})\\.png$"));
    const QRegularExpressionMatch match = pattern.match(path);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

QString hostName(const QString &host)
{
    return QUrl(QStringLiteral("https://") + host).host();
}

} // namespace

ProviderSite::ProviderSite(Hosts hosts, std::function<bool(int account)> hasAvatar, QObject *parent)
    : QAbstractHttpServer(parent)
    , m_domain(hosts.domain.toLower())
    , m_webName(hostName(hosts.webHost))
    , m_docsName(hostName(hosts.docsHost))
    , m_hasAvatar(std::move(hasAvatar))
{
}

QStringList ProviderSite::certificateNames() const
{
    QStringList names { m_webName, m_domain, m_docsName };
    names.removeAll(QString());
    names.removeDuplicates();
    return names;
}

std::optional<quint16> ProviderSite::listen(quint16 port, const SiteCertificate &identity, QString *error)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(identity.certificate);
    tls.setPrivateKey(identity.key);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone); // clients are not asked for certificates
    tls.setAllowedNextProtocols({ QSslConfiguration::NextProtocolHttp1_1 });

    // Our own server rather than QAbstractHttpServer::listen(): that one
    // only logs why it failed, and a port in use must be told to the user.
    auto *server = new QSslServer(this);
    server->setSslConfiguration(tls);
    server->setHandshakeTimeout(handshakeTimeoutMs);
    if (!server->listen(QHostAddress::LocalHost, port)) {
        *error = server->errorString();
        delete server;
        return std::nullopt;
    }
    bind(server);
    return server->serverPort();
}

ProviderSite::Host ProviderSite::hostOf(const QHttpServerRequest &request) const
{
    const QString name = request.url().host(); // from the Host header, lower-cased
    if (name.isEmpty())
        return Host::Unknown;
    if (name == m_webName || name == m_domain)
        return Host::Web;
    if (name == m_docsName)
        return Host::Docs;
    return Host::Unknown;
}

bool ProviderSite::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const bool head = request.method() == QHttpServerRequest::Method::Head;
    const Host host = hostOf(request);
    const QString path = request.url().path(QUrl::FullyEncoded);
    Answer answer;
    QByteArray cacheControl = "no-store";
    if (request.method() != QHttpServerRequest::Method::Get && !head) {
        answer = { Status::MethodNotAllowed, plainText, "Method Not Allowed\n" };
    } else if (host == Host::Unknown) {
        answer = { Status::MisdirectedRequest, plainText, "Misdirected Request\n" };
    } else if (const std::optional<int> account = avatarAccount(path);
               account && host == Host::Web && m_hasAvatar(*account)) {
        answer = { Status::Ok, "image/png", resource("avatar.png") };
        cacheControl = "no-cache";
    } else {
        const Where where = host == Host::Web ? Where::Web : Where::Docs;
        for (const Page &page : pages) {
            if ((page.where == where || page.where == Where::Any) && path == QLatin1String(page.path)) {
                answer = { Status::Ok, page.type, resource(page.resource) };
                if (page.where == Where::Any)
                    cacheControl = "no-cache";
                break;
            }
        }
    }

    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(answer.status);
    responder.writeHeaders({
        { "Content-Type", answer.type },
        { "Content-Length", QByteArray::number(answer.body.size()) },
        { "Cache-Control", cacheControl },
        // Only the site's own files: no inline script or style, no plug-ins,
        // no other site's frames or forms.
        { "Content-Security-Policy",
            "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
            "base-uri 'none'; form-action 'none'; frame-ancestors 'none'" },
        { "X-Content-Type-Options", "nosniff" },
        { "X-Frame-Options", "DENY" },
        { "Referrer-Policy", "no-referrer" },
    });
    if (answer.status == Status::MethodNotAllowed)
        responder.writeHeader("Allow", "GET, HEAD");
    // A HEAD answer ends after its headers: the empty body only closes them.
    responder.writeBody(head ? QByteArray() : answer.body);
    return true;
}

void ProviderSite::missingHandler(const QHttpServerRequest &, QTcpSocket *)
{
    // handleRequest answers every request itself.
}
