/*
 * Brings up the HTTPS site in steps that build on each other: the certificate needs the site's
 * host names, listening needs the certificate, and the endpoint file needs the port really bound
 * and the certificate's fingerprint. Without a certificate or a port the reason is logged and null
 * returned; an endpoint file that cannot be written is only logged, and the site keeps running.
 */
#include "ProviderSiteLauncher.h"

#include "ProviderSiteEndpoint.h"
#include "SiteCertificate.h"
#include "StateFile.h"

#include <QFile>
#include <QUrl>

std::unique_ptr<ProviderSite> ProviderSiteLauncher::launch(
    const ServiceOptions &options, std::function<bool(int account)> hasAccount, const LogLine &log)
{
    const QString endpointPath = ProviderSiteEndpoint::pathIn(options.container);
    // An earlier run's file must not announce a port nobody serves.
    QFile::remove(endpointPath);

    auto site = std::make_unique<ProviderSite>(
        SitePages::Hosts { options.providerDomain, options.providerHost, options.providerDocsHost },
        std::move(hasAccount), options.siteLimits);
    QString error;
    bool renewed = false;
    const std::optional<SiteCertificate> identity = SiteCertificate::loadOrCreate(
        options.stateDir + QStringLiteral("/provider-site.pem"), site->certificateNames(), &renewed, &error);
    if (!identity) {
        log(Log::Warn, QStringLiteral("The provider site is not served: %1").arg(error));
        return nullptr;
    }
    if (renewed) {
        log(Log::Info,
            QStringLiteral("Created the provider site's certificate, valid until %1")
                .arg(identity->certificate.expiryDate().toString(Qt::ISODate)));
    }
    bool inUse = false;
    std::optional<quint16> port = site->listen(options.providerPort, *identity, &error, &inUse);
    // Another user's service, or any other program, may hold the usual
    // port: the launcher finds the site on the port published below.
    if (!port && inUse && options.providerPort != 0) {
        log(Log::Warn,
            QStringLiteral("The provider site's port 127.0.0.1:%1 is taken; serving it on another port")
                .arg(options.providerPort));
        // Port 0 lets the system choose: with 8443 configured but taken, the site may end up on
        // 50123, so the code below uses *port and not options.providerPort.
        port = site->listen(0, *identity, &error, &inUse);
    }
    if (!port) {
        log(Log::Warn,
            QStringLiteral("The provider site is not served: cannot listen on 127.0.0.1:%1: %2")
                .arg(options.providerPort)
                .arg(error));
        return nullptr;
    }
    const ProviderSiteEndpoint endpoint { *port, identity->fingerprint() };
    // The assignment also replaces the text a failed first listen() left in error, so the check
    // below concerns this write alone.
    error = StateFile(endpointPath).write(endpoint.toJson());
    if (!error.isEmpty())
        log(Log::Warn, QStringLiteral("Cannot write %1: %2").arg(endpointPath, error));
    // Going through QUrl drops a port written in providerHost: "site.test:8443" is logged as
    // "site.test" with the bound port.
    log(Log::Info,
        QStringLiteral("Provider site on 127.0.0.1:%1 as https://%2:%1/")
            .arg(*port)
            .arg(QUrl(QStringLiteral("https://") + options.providerHost).host()));
    return site;
}
