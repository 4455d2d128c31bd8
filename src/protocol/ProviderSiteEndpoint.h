#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Where the local service's provider site can be reached and which
// certificate it presents: a small JSON file the service writes next to its
// socket, {"port": 38443, "certificateSha256": "<64 hex digits>"}. The
// launcher pins exactly that certificate.
//
// The service writes it atomically once the site listens and removes it when
// it stops. When the usual port (--provider-port, 38443 by default) is taken
// by another user's service or any other program, the site listens on a
// free port of the system's choice, with a warning in the service log, and
// that is the port published: the launcher always goes by this file, never
// by the port in the bundle information.
struct ProviderSiteEndpoint {
    quint16 port = 0;
    QString certificateSha256; // lower-case hex

    static QString pathIn(const QString &container);

    QByteArray toJson() const;
    // Nothing when the text is not such an object.
    static std::optional<ProviderSiteEndpoint> fromJson(const QByteArray &json);
    // Nothing when the file is missing (no site is served) or unreadable.
    static std::optional<ProviderSiteEndpoint> read(const QString &path);
};
