#pragma once

#include <QString>

#include <optional>

// Facts about this installation that the build wrote into
// share/orvane-launcher/bundle-info.json: the versions of the components
// shipped together and the provider's hosts.
struct BundleInfo {
    QString launcherVersion;
    QString serviceVersion;
    QString frpcVersion;
    QString providerHost;
    QString providerDocsHost;

    // $ORVANE_BUNDLE_INFO when set, else the file beside the executable's
    // install tree (bin/../share/orvane-launcher/bundle-info.json).
    static QString standardPath();
    // Nothing, with *error set, when the file is missing or malformed.
    static std::optional<BundleInfo> load(const QString &path, QString *error);
};
