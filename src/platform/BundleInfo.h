#pragma once

#include <QString>

#include <optional>

// Facts about this installation that the build wrote into
// share/orvane-launcher/bundle-info.json: the versions of the components
// shipped together and the provider's hosts. Each key is read on its own; a
// missing one leaves its field empty and only what needs it does without it.
struct BundleInfo {
    QString launcherVersion;
    QString serviceVersion;
    QString frpcVersion;
    QString providerHost;
    QString providerDocsHost;
    // The provider's registered domain: the web bridge answers only pages
    // of hosts under it.
    QString providerDomain;

    // $ORVANE_BUNDLE_INFO when set, else the file beside the executable's
    // install tree (bin/../share/orvane-launcher/bundle-info.json).
    static QString standardPath();
    // Nothing, with *error set, when the file cannot be read or holds no JSON
    // object. Otherwise the fields of the keys that hold text, with *error
    // naming the keys that do not (empty when all are there).
    static std::optional<BundleInfo> load(const QString &path, QString *error);
};
