#pragma once

#include "SiteCertificate.h"

#include <QAbstractHttpServer>
#include <QSslServer>
#include <QStringList>

#include <functional>
#include <optional>

// The provider's web site as the local service plays it: the create-tunnel
// page the launcher opens, an account page, the documentation page and the
// demo avatars, all compiled into the service, over HTTPS on 127.0.0.1 only.
//
// It runs on the service's event loop: every request is a table look-up and a
// write into the socket, and the TLS work is done by the sockets as data
// arrives, so it never holds up the gRPC calls handed to the same loop.
//
// Browsers are not the only thing that can reach a loopback port: a page of
// any site can point a name it controls at 127.0.0.1. So only the site's own
// host names are answered, only GET and HEAD are allowed, and every answer
// carries headers that keep it from being framed, sniffed or cached.
class ProviderSite : public QAbstractHttpServer {
    Q_OBJECT

public:
    struct Hosts {
        QString domain; // the provider's registered domain
        QString webHost; // the web site, "name" or "name:port"
        QString docsHost; // the documentation site, likewise
    };

    ProviderSite(Hosts hosts, std::function<bool(int account)> hasAvatar, QObject *parent = nullptr);

    // The DNS names the site's certificate must carry.
    QStringList certificateNames() const;

    // Starts listening on 127.0.0.1 (port 0: any free one) with this
    // identity. Returns the port, or nothing with *error set.
    std::optional<quint16> listen(quint16 port, const SiteCertificate &identity, QString *error);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    enum class Host { Unknown, Web, Docs };
    Host hostOf(const QHttpServerRequest &request) const;

    QString m_domain;
    QString m_webName;
    QString m_docsName;
    std::function<bool(int account)> m_hasAvatar;
};
