/*
 * Tests a URL against a domain by comparing lowercased scheme and host text.
 */
#include "ProviderSite.h"

namespace ProviderSite {

bool contains(const QUrl &url, const QString &domain, BareDomain bareDomain)
{
    if (!url.isValid() || domain.isEmpty() || url.scheme().toLower() != QLatin1String("https"))
        return false;
    const QString host = url.host().toLower();
    const QString lowerDomain = domain.toLower();
    if (host == lowerDomain)
        return bareDomain == BareDomain::Included;
    // The leading dot makes the match fall on a label boundary: for example.com, a.example.com
    // passes and badexample.com does not.
    const QString suffix = QLatin1Char('.') + lowerDomain;
    return host.size() > suffix.size() && host.endsWith(suffix);
}

} // namespace ProviderSite
