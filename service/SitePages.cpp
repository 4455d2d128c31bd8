/*
 * Turns a parsed request into a complete HTTP answer held in memory. SitePages::answer narrows the
 * request in steps, by method, host name, avatar path and then the page table, and what matches
 * nothing gets the default SiteAnswer, a 404. hostName brings configured and requested hosts to
 * the same form, which lets hostOf compare them as plain strings. toHttp then writes out pages and
 * refusals alike with the same security headers.
 */
#include "SitePages.h"

#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include <optional>

namespace {

enum class Where { Web, Docs, Any };

struct Page {
    Where where;
    const char *path;
    const char *resource; // under :/provider-site/
    const char *type;
};

constexpr char html[] = "text/html; charset=utf-8";
constexpr char plainText[] = "text/plain; charset=utf-8";

// Looked up by site and exact path together, which is why "/" can stand here twice, once for Web
// and once for Docs; rows marked Any match on both sites.
constexpr Page pages[] = {
    { Where::Web, "/", "home.html", html },
    { Where::Web, "/user/", "user.html", html },
    { Where::Web, "/_launcher/create-tunnel", "create-tunnel.html", html },
    { Where::Docs, "/", "docs.html", html },
    { Where::Any, "/assets/site.css", "site.css", "text/css; charset=utf-8" },
    { Where::Any, "/assets/create-tunnel.js", "create-tunnel.js", "text/javascript; charset=utf-8" },
    { Where::Any, "/assets/logo.svg", "logo.svg", "image/svg+xml" },
};

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Content Too Large";
    case 421:
        return "Misdirected Request";
    case 431:
        return "Request Header Fields Too Large";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Error";
    }
}

QByteArray resource(const char *name)
{
    QFile file(QStringLiteral(":/provider-site/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::optional<int> avatarAccount(const QString &path)
{
    // At most nine digits, so the largest number, 999999999, fits an int and toInt cannot
    // overflow. A leading zero does not match, which leaves one spelling per account:
    // /avatar/7.png but not /avatar/07.png.
    static const QRegularExpression pattern(QStringLiteral("^/avatar/([1-9][0-9]{0,8})\\.png$"));
    const QRegularExpressionMatch match = pattern.match(path);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

QString hostName(const QString &host)
{
    // QUrl splits off the port and lower-cases the name, so Docs.Test:8443 becomes docs.test; text
    // it cannot parse gives an empty string.
    return QUrl(QStringLiteral("https://") + host).host();
}

} // namespace

SiteAnswer SiteAnswer::refusal(int status)
{
    return { status, plainText, reasonOf(status) + '\n', "no-store" };
}

QByteArray SiteAnswer::toHttp(bool withBody, bool closing) const
{
    QByteArray http = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonOf(status) + "\r\n";
    http += "Content-Type: " + type + "\r\n";
    // A HEAD answer tells the length the body would have.
    http += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    http += "Cache-Control: " + cacheControl + "\r\n";
    // Only the site's own files: no inline script or style, no plug-ins, no
    // other site's frames or forms.
    http += "Content-Security-Policy: default-src 'none'; script-src 'self'; style-src 'self'; "
            "img-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'\r\n"
            "X-Content-Type-Options: nosniff\r\n"
            "X-Frame-Options: DENY\r\n"
            "Referrer-Policy: no-referrer\r\n";
    // HTTP requires a 405 answer to name the methods that are allowed.
    if (status == 405)
        http += "Allow: GET, HEAD\r\n";
    if (closing)
        http += "Connection: close\r\n";
    http += "\r\n";
    if (withBody)
        http += body;
    return http;
}

SitePages::SitePages(const Hosts &hosts, std::function<bool(int account)> hasAvatar)
    : m_domain(hosts.domain.toLower())
    , m_webName(hostName(hosts.webHost))
    , m_docsName(hostName(hosts.docsHost))
    , m_hasAvatar(std::move(hasAvatar))
{
}

QStringList SitePages::certificateNames() const
{
    QStringList names { m_webName, m_domain, m_docsName };
    names.removeAll(QString());
    names.removeDuplicates();
    return names;
}

SitePages::Host SitePages::hostOf(const QString &name) const
{
    // Tested first, since a configured host that came out empty would otherwise equal an
    // unreadable one in the request.
    if (name.isEmpty())
        return Host::Unknown;
    if (name == m_webName || name == m_domain)
        return Host::Web;
    if (name == m_docsName)
        return Host::Docs;
    return Host::Unknown;
}

SiteAnswer SitePages::answer(const HttpRequestHead &request) const
{
    // The method is judged before the host, so a POST to a foreign name gets 405, not 421.
    if (request.method != "GET" && request.method != "HEAD")
        return SiteAnswer::refusal(405);
    const Host host = hostOf(hostName(QString::fromLatin1(request.host)));
    if (host == Host::Unknown)
        return SiteAnswer::refusal(421);
    // The query is left out of the comparison, so /user/?x=1 still finds the /user/ page.
    const QString path = QUrl::fromEncoded(request.target).path(QUrl::FullyEncoded);
    // An avatar path on the docs host, or for an account m_hasAvatar turns down, goes on to the
    // table, matches no row and ends as a 404. The account number only decides whether there is an
    // image; the image itself is the same for each.
    if (const std::optional<int> account = avatarAccount(path);
        account && host == Host::Web && m_hasAvatar(*account)) {
        return { 200, "image/png", resource("avatar.png"), "no-cache" };
    }
    const Where where = host == Host::Web ? Where::Web : Where::Docs;
    for (const Page &page : pages) {
        if ((page.where == where || page.where == Where::Any) && path == QLatin1String(page.path))
            return { 200, page.type, resource(page.resource),
                page.where == Where::Any ? "no-cache" : "no-store" };
    }
    return {};
}
