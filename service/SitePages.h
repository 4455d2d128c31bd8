#pragma once

#include "HttpRequestHead.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// One answer of the provider site, whole: status, type and body, and how
// long a browser may keep it.
struct SiteAnswer {
    int status = 404;
    QByteArray type = "text/plain; charset=utf-8";
    QByteArray body = "Not Found\n";
    QByteArray cacheControl = "no-store";

    // An answer of the site's own to a request it will not serve (400, 413,
    // 431, 505...), with its reason as the text.
    static SiteAnswer refusal(int status);

    // The bytes on the wire: status line, headers (the security headers of
    // every answer among them) and, unless withBody is false (HEAD), the body.
    // closing adds "Connection: close".
    QByteArray toHttp(bool withBody, bool closing) const;
};

// The provider's web site as the local service plays it: the create-tunnel
// page the launcher opens, an account page, the documentation page and the
// demo avatars, all compiled into the service.
//
// Browsers are not the only thing that can reach a loopback port: a page of
// any site can point a name it controls at 127.0.0.1. So only the site's own
// host names are answered, only GET and HEAD are allowed, and every answer
// carries headers that keep it from being framed, sniffed or cached.
// Another host name gets 421 (so a name pointed at 127.0.0.1 by another site
// gets nothing), another method 405, anything else 404; every answer,
// refusals included, carries a Content-Security-Policy that allows the
// site's own files only, nosniff, X-Frame-Options: DENY, no referrer, and
// no-store for pages.
//
// It holds nothing that changes once made, so the site's thread asks it
// while the service's own thread goes on.
class SitePages {
public:
    struct Hosts {
        QString domain; // the provider's registered domain
        QString webHost; // the web site, "name" or "name:port"
        QString docsHost; // the documentation site, likewise
    };

    // hasAvatar is called on the site's thread.
    SitePages(const Hosts &hosts, std::function<bool(int account)> hasAvatar);

    // The DNS names the site's certificate must carry.
    QStringList certificateNames() const;

    SiteAnswer answer(const HttpRequestHead &request) const;

private:
    enum class Host { Unknown, Web, Docs };
    Host hostOf(const QString &name) const;

    QString m_domain;
    QString m_webName;
    QString m_docsName;
    std::function<bool(int account)> m_hasAvatar;
};
