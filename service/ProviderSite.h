#pragma once

#include "SiteConnection.h"
#include "SitePages.h"

#include <QThread>

#include <functional>
#include <memory>
#include <optional>

class SiteCertificate;
class SiteServer;

// The provider's web site served over HTTPS on 127.0.0.1 only, on a thread
// of its own: whatever its clients do, the service's own event loop, where
// the gRPC calls are answered, never waits for the site.
class ProviderSite {
public:
    ProviderSite(const SitePages::Hosts &hosts, std::function<bool(int account)> hasAvatar,
        const SiteConnection::Limits &limits = {});
    // Closes every connection and ends the site's thread.
    ~ProviderSite();
    ProviderSite(const ProviderSite &) = delete;
    ProviderSite &operator=(const ProviderSite &) = delete;

    // The DNS names the site's certificate must carry.
    QStringList certificateNames() const { return m_pages->certificateNames(); }

    // Starts serving on 127.0.0.1 (port 0: any free one) with this identity.
    // Returns the port, or nothing with *error set and *inUse telling
    // whether the port was taken.
    std::optional<quint16> listen(quint16 port, const SiteCertificate &identity, QString *error, bool *inUse);

private:
    std::shared_ptr<const SitePages> m_pages;
    const SiteConnection::Limits m_limits;
    QThread m_thread;
};
