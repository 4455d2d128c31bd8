#include "BundleInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

QString BundleInfo::standardPath()
{
    const QString overridden = qEnvironmentVariable("ORVANE_BUNDLE_INFO");
    if (!overridden.isEmpty())
        return overridden;
    return QDir::cleanPath(QCoreApplication::applicationDirPath()
        + QStringLiteral("/../share/orvane-launcher/bundle-info.json"));
}

std::optional<BundleInfo> BundleInfo::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!document.isObject()) {
        *error = QStringLiteral("%1 is not a JSON object: %2").arg(path, parseError.errorString());
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    BundleInfo info;
    const std::pair<const char *, QString *> fields[] = {
        { "launcherVersion", &info.launcherVersion },
        { "serviceVersion", &info.serviceVersion },
        { "frpcVersion", &info.frpcVersion },
        { "providerHost", &info.providerHost },
        { "providerDocsHost", &info.providerDocsHost },
    };
    for (const auto &[key, field] : fields) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (!value.isString()) {
            *error = QStringLiteral("%1 has no text \"%2\"").arg(path, QLatin1String(key));
            return std::nullopt;
        }
        *field = value.toString();
    }
    return info;
}
