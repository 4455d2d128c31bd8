// The files the service reads back at start from its state directory and
// container: the state itself (JSON), the provider site's key and certificate
// (PEM), and the site's published endpoint, which the launcher reads too.
//
// Input: one byte picks the file (0 state, 1 certificate, 2 endpoint), the
// rest is its contents.
#include "FuzzSupport.h"
#include "ProviderSiteEndpoint.h"
#include "ServiceState.h"
#include "SiteCertificate.h"

#include <QDateTime>

namespace {

// A state the service accepted must survive its own save and load unchanged:
// otherwise the next start would lose it or move it aside as corrupt.
void checkState(const QByteArray &contents)
{
    QString error;
    const std::optional<ServiceState> state = ServiceState::fromJson(contents, &error);
    if (!state) {
        if (error.isEmpty())
            abort();
        return;
    }
    const QByteArray saved = state->toJson();
    const std::optional<ServiceState> again = ServiceState::fromJson(saved, &error);
    if (!again || again->toJson() != saved)
        abort();
}

void checkCertificate(const QByteArray &contents)
{
    const std::optional<SiteCertificate> identity = SiteCertificate::fromPem(contents);
    if (!identity)
        return;
    (void)identity->fits({ QStringLiteral("www.orvanefrp.localhost") }, QDateTime::currentDateTimeUtc());
    if (identity->fingerprint().size() != 64 || !SiteCertificate::fromPem(identity->toPem()))
        abort();
}

void checkEndpoint(const QByteArray &contents)
{
    const std::optional<ProviderSiteEndpoint> endpoint = ProviderSiteEndpoint::fromJson(contents);
    if (!endpoint)
        return;
    const std::optional<ProviderSiteEndpoint> again = ProviderSiteEndpoint::fromJson(endpoint->toJson());
    if (!again || again->port != endpoint->port || again->certificateSha256 != endpoint->certificateSha256)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::startApplication<QCoreApplication>(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray contents(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0:
        checkState(contents);
        break;
    case 1:
        checkCertificate(contents);
        break;
    default:
        checkEndpoint(contents);
        break;
    }
    return 0;
}
