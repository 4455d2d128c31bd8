/*
 * Finds the installation's JSON file and reads its known keys into a BundleInfo, telling a file
 * that is unusable from one that is merely incomplete.
 */
#include "BundleInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

QString BundleInfo::standardPath()
{
    QString overridden = qEnvironmentVariable("ORVANE_BUNDLE_INFO");
    if (!overridden.isEmpty())
        return overridden;
    return QDir::cleanPath(QCoreApplication::applicationDirPath()
        + QStringLiteral("/../share/orvane-launcher/bundle-info.json"));
}

// Writes through error on each path, so it must not be null. A result can come with a non-empty
// error, so callers have to test the optional to learn whether loading worked.
std::optional<BundleInfo> BundleInfo::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    // Covers both text that does not parse, which yields a null document, and valid JSON of
    // another kind, such as an array.
    if (!document.isObject()) {
        *error = QStringLiteral("%1 is not a JSON object: %2").arg(path, parseError.errorString());
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    BundleInfo info;
    // Pairs each key with the member it fills; the pointers lead into info, which must therefore
    // be declared first.
    const std::pair<const char *, QString *> fields[] = {
        { "CFBundleShortVersionString", &info.launcherVersion },
        { "OrvaneBundledServiceVersion", &info.serviceVersion },
        { "OrvaneBundledFrpcVersion", &info.frpcVersion },
        { "providerHost", &info.providerHost },
        { "providerDocsHost", &info.providerDocsHost },
        { "providerDomain", &info.providerDomain },
    };
    QStringList missing;
    for (const auto &[key, field] : fields) {
        const QJsonValue value = object.value(QLatin1String(key));
        // A number or null counts as missing, while an empty string counts as present.
        if (value.isString())
            *field = value.toString();
        else
            missing.append(QLatin1String(key));
    }
    error->clear();
    if (!missing.isEmpty())
        *error = QStringLiteral("%1 has no text for %2").arg(path, missing.join(QStringLiteral(", ")));
    return info;
}
