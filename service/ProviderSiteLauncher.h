#pragma once

#include "ProviderSite.h"
#include "ServiceOptions.h"
#include "velmux.pb.h"

#include <QString>

#include <functional>
#include <memory>

// Serves the provider site as the service starts: with the certificate kept
// in the state directory (made anew when there is none or it is due), on the
// usual port or, when that is taken, on any other, and with the endpoint
// file that tells the launcher where the site is and which certificate to
// trust. The site is an extra: without it the launcher still manages every
// tunnel, so a port in use or an unusable certificate is written to the log,
// never fatal.
class ProviderSiteLauncher {
public:
    using LogLine = std::function<void(Log::Level level, const QString &line)>;

    // Nothing when the site could not be served; log says why.
    static std::unique_ptr<ProviderSite> launch(
        const ServiceOptions &options, std::function<bool(int account)> hasAccount, const LogLine &log);
};
