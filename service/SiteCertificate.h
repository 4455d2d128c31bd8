#pragma once

#include <QDateTime>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>

#include <optional>

// The local provider site's TLS identity: an EC P-256 key and a self-signed
// certificate for the site's host names, kept together in one PEM file in the
// state directory (owner-only, replaced atomically, so the key and the
// certificate can never come from two different runs). The launcher pins the
// certificate's fingerprint, so it stays the same across restarts and is only
// replaced when it is about to run out or no longer names the site's hosts.
//
// Made with OpenSSL for the web, docs and domain names, valid one year, and
// replaced at start when it has less than 30 days left, its names differ or
// it cannot be read. An unusable certificate is a diagnostic line and a
// warning in the service log; the gRPC service goes on without the site.
class SiteCertificate {
public:
    static constexpr int validityDays = 365;
    static constexpr int renewalDays = 30;

    QSslCertificate certificate;
    QSslKey key;

    // The certificate's SHA-256 digest in lower-case hex, as published for
    // the launcher to pin.
    QString fingerprint() const;

    // A new key and certificate for these DNS names (the first is also the
    // subject's common name), valid from notBefore to notAfter; or nothing,
    // with *error set.
    static std::optional<SiteCertificate> generate(
        const QStringList &dnsNames, const QDateTime &notBefore, const QDateTime &notAfter, QString *error);

    // The PEM file's contents: the private key, then the certificate.
    QByteArray toPem() const;
    // Reads toPem()'s form; nothing when it does not hold a matching key
    // and certificate.
    static std::optional<SiteCertificate> fromPem(const QByteArray &pem);

    // Whether it can go on serving these names at `now`: it names exactly
    // them and has at least renewalDays left.
    bool fits(const QStringList &dnsNames, const QDateTime &now) const;

    // The identity kept in `path`, or a new one (written there) when there is
    // none, it cannot be read, or it does not fit. *renewed says whether a
    // new one was made; nothing with *error set when none could be kept.
    static std::optional<SiteCertificate> loadOrCreate(
        const QString &path, const QStringList &dnsNames, bool *renewed, QString *error);
};
