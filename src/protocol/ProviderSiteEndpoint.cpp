/*
 * Writes and reads the small JSON record of a port and a certificate fingerprint. read() bounds
 * the file size and leaves all validation to fromJson(), which accepts a record only when both
 * values are usable.
 */
#include "ProviderSiteEndpoint.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

const QLatin1String portKey("port");
const QLatin1String fingerprintKey("certificateSha256");

} // namespace

QString ProviderSiteEndpoint::pathIn(const QString &container)
{
    return container + QStringLiteral("/Library/Caches/provider-site.json");
}

QByteArray ProviderSiteEndpoint::toJson() const
{
    const QJsonObject object { { portKey, port }, { fingerprintKey, certificateSha256 } };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<ProviderSiteEndpoint> ProviderSiteEndpoint::fromJson(const QByteArray &json)
{
    static const QRegularExpression sha256(QStringLiteral("^[0-9a-f]{64}$"));
    // Malformed text yields an empty object, whose port then reads as 0 and is refused below.
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    // A port given as text, such as "38443", also becomes 0.
    const int port = object.value(portKey).toInt(0);
    const QString fingerprint = object.value(fingerprintKey).toString();
    // The range check keeps the cast below lossless: 70000 would otherwise wrap to 4464.
    if (port < 1 || port > 65535 || !sha256.match(fingerprint).hasMatch())
        return std::nullopt;
    return ProviderSiteEndpoint { static_cast<quint16>(port), fingerprint };
}

std::optional<ProviderSiteEndpoint> ProviderSiteEndpoint::read(const QString &path)
{
    QFile file(path);
    // The file is a few dozen bytes; anything much larger is not ours.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 4096)
        return std::nullopt;
    return fromJson(file.readAll());
}
