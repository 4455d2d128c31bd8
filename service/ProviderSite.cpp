#include "ProviderSite.h"

#include "SiteCertificate.h"
#include "SiteServer.h"

#include <QSslConfiguration>

ProviderSite::ProviderSite(const SitePages::Hosts &hosts, std::function<bool(int account)> hasAvatar,
    const SiteConnection::Limits &limits)
    : m_pages(std::make_shared<const SitePages>(hosts, std::move(hasAvatar)))
    , m_limits(limits)
{
    m_thread.setObjectName(QStringLiteral("provider-site"));
}

ProviderSite::~ProviderSite()
{
    // The server and its connections are deleted on the thread as it ends.
    m_thread.quit();
    m_thread.wait();
}

std::optional<quint16> ProviderSite::listen(
    quint16 port, const SiteCertificate &identity, QString *error, bool *inUse)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(identity.certificate);
    tls.setPrivateKey(identity.key);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone); // clients are not asked for certificates
    tls.setAllowedNextProtocols({ QSslConfiguration::NextProtocolHttp1_1 });

    // Bound here, so that a port in use is told at once; then the server
    // moves to the site's thread and accepts there.
    auto server = std::make_unique<SiteServer>(m_pages, tls, m_limits);
    if (!server->listen(QHostAddress::LocalHost, port)) {
        *error = server->errorString();
        *inUse = server->serverError() == QAbstractSocket::AddressInUseError;
        return std::nullopt;
    }
    const quint16 bound = server->serverPort();
    server->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, server.release(), &QObject::deleteLater);
    m_thread.start();
    return bound;
}
