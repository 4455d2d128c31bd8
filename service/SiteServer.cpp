#include "SiteServer.h"

#include "SitePages.h"

#include <algorithm>

SiteServer::SiteServer(std::shared_ptr<const SitePages> pages, const QSslConfiguration &tls,
    const SiteConnection::Limits &limits, QObject *parent)
    : QTcpServer(parent)
    , m_pages(std::move(pages))
    , m_tls(tls)
    , m_limits(limits)
{
}

void SiteServer::incomingConnection(qintptr descriptor)
{
    makeRoom();
    auto *connection = new SiteConnection(descriptor, m_tls, *m_pages, m_limits, this);
    connect(connection, &SiteConnection::finished, this,
        [this](SiteConnection *finished) { m_connections.removeOne(finished); });
    m_connections.append(connection);
}

// The one to go is the quietest of those not in the middle of an answer;
// only when every one is answering, the quietest of all.
void SiteServer::makeRoom()
{
    while (m_connections.size() >= maxConnections) {
        const auto quieter = [](const SiteConnection *a, const SiteConnection *b) {
            if (a->isAnswering() != b->isAnswering())
                return !a->isAnswering();
            return a->lastActivity() < b->lastActivity();
        };
        SiteConnection *quietest = *std::min_element(m_connections.cbegin(), m_connections.cend(), quieter);
        quietest->drop(); // finished() takes it off the list
    }
}
