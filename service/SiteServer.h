#pragma once

#include "SiteConnection.h"

#include <QList>
#include <QSslConfiguration>
#include <QTcpServer>

#include <memory>

class SitePages;

// The provider site's accept loop: every connection is taken at once and
// handed to a SiteConnection, which does the TLS handshake on its own
// deadline, so connections that stay silent never keep new ones from being
// served. At most maxConnections are open; a new one takes the place of
// the one that has been quiet longest.
class SiteServer : public QTcpServer {
    Q_OBJECT

public:
    static constexpr int maxConnections = 64;

    SiteServer(std::shared_ptr<const SitePages> pages, const QSslConfiguration &tls,
        const SiteConnection::Limits &limits, QObject *parent = nullptr);

    qsizetype connectionCount() const { return m_connections.size(); }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void makeRoom();

    std::shared_ptr<const SitePages> m_pages;
    QSslConfiguration m_tls;
    SiteConnection::Limits m_limits;
    QList<SiteConnection *> m_connections;
};
