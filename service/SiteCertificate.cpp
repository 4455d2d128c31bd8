/*
 * Makes, stores and reloads a self-signed EC certificate together with its private key.
 * loadOrCreate reads the file, passes the bytes through fromPem and asks fits whether the pair
 * still serves; if not, generate builds a new one, which is written to the file before it is
 * handed out. OpenSSL does the building and matching while Qt's types carry the result, and PEM
 * text is the bridge between them, so generate also ends by going through fromPem.
 */
#include "SiteCertificate.h"

#include "StateFile.h"

#include <QCryptographicHash>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace {

// The free function is a template argument, so a handle stores no function pointer. unique_ptr
// skips the deleter for null, so an early return frees just what was created.
template<class T, void (*Free)(T *)> struct Deleter {
    void operator()(T *p) const { Free(p); }
};
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using Pkey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Extension = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION, X509_EXTENSION_free>>;
using BigNum = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;

QString openSslError(const char *step)
{
    // ERR_get_error takes the oldest entry of the thread's error queue, the one nearest the cause;
    // the rest are cleared so that a later message cannot pick one up.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    char text[256] = {};
    ERR_error_string_n(code, text, sizeof text);
    return QStringLiteral("%1 failed: %2").arg(QLatin1String(step), QLatin1String(text));
}

QByteArray bioContents(BIO *bio)
{
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, static_cast<qsizetype>(size));
}

// The BIO reads straight from the array without copying it, so the array must outlive the BIO and
// stay unchanged.
Bio readBio(const QByteArray &bytes)
{
    return Bio(BIO_new_mem_buf(bytes.constData(), static_cast<int>(bytes.size())));
}

// The certificate is both issuer and subject here because it signs itself. The value is OpenSSL's
// configuration text: "hash" makes it derive the key identifier from the certificate's public key.
// X509_add_ext stores a copy, so the local extension is still freed.
bool addExtension(X509 *certificate, int nid, const char *value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    const Extension extension(X509V3_EXT_nconf_nid(nullptr, &context, nid, value));
    return extension && X509_add_ext(certificate, extension.get(), -1) == 1;
}

bool setRandomSerial(X509 *certificate)
{
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return false;
    bytes[0] &= 0x7f; // a positive serial of at most 16 bytes, as required
    const BigNum serial(BN_bin2bn(bytes, sizeof bytes, nullptr));
    return serial && BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate));
}

QStringList sortedNames(QStringList names)
{
    for (QString &name : names)
        name = name.toLower();
    names.sort();
    names.removeDuplicates();
    return names;
}

} // namespace

QString SiteCertificate::fingerprint() const
{
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex());
}

std::optional<SiteCertificate> SiteCertificate::generate(
    const QStringList &dnsNames, const QDateTime &notBefore, const QDateTime &notAfter, QString *error)
{
    if (dnsNames.isEmpty()) {
        *error = QStringLiteral("A site certificate needs at least one host name");
        return std::nullopt;
    }
    const Pkey key(EVP_EC_gen("P-256"));
    if (!key) {
        *error = openSslError("EC key generation");
        return std::nullopt;
    }
    const X509Ptr certificate(X509_new());
    const QByteArray commonName = dnsNames.first().toUtf8();
    QStringList altNames;
    for (const QString &name : dnsNames)
        altNames << QStringLiteral("DNS:") + name;
    // For the hosts a.test and b.test this gives DNS:a.test,DNS:b.test, the list form OpenSSL
    // parses.
    const QByteArray altNameValue = altNames.join(QLatin1Char(',')).toUtf8();

    X509_NAME *subject = X509_get_subject_name(certificate.get());
    // The chain stops at the first failure, and its order matters: the issuer is copied from the
    // subject once that has its name, the public key is set before the identifier hashed from it,
    // and signing comes last because the signature covers all the rest. X509_sign returns the
    // signature's length, hence the test for above zero.
    const bool built = X509_set_version(certificate.get(), X509_VERSION_3) == 1
        && setRandomSerial(certificate.get())
        && ASN1_TIME_set(X509_getm_notBefore(certificate.get()), notBefore.toSecsSinceEpoch())
        && ASN1_TIME_set(X509_getm_notAfter(certificate.get()), notAfter.toSecsSinceEpoch())
        && X509_set_pubkey(certificate.get(), key.get()) == 1
        && X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
               reinterpret_cast<const unsigned char *>(commonName.constData()), -1, -1, 0)
            == 1
        && X509_set_issuer_name(certificate.get(), subject) == 1
        && addExtension(certificate.get(), NID_basic_constraints, "critical,CA:FALSE")
        && addExtension(certificate.get(), NID_key_usage, "critical,digitalSignature")
        && addExtension(certificate.get(), NID_ext_key_usage, "serverAuth")
        && addExtension(certificate.get(), NID_subject_alt_name, altNameValue.constData())
        && addExtension(certificate.get(), NID_subject_key_identifier, "hash")
        && X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0;
    if (!built) {
        *error = openSslError("Building the site certificate");
        return std::nullopt;
    }

    const Bio keyPem(BIO_new(BIO_s_mem()));
    const Bio certificatePem(BIO_new(BIO_s_mem()));
    if (PEM_write_bio_PrivateKey(keyPem.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1
        || PEM_write_bio_X509(certificatePem.get(), certificate.get()) != 1) {
        *error = openSslError("Encoding the site certificate");
        return std::nullopt;
    }
    std::optional<SiteCertificate> result
        = fromPem(bioContents(keyPem.get()) + bioContents(certificatePem.get()));
    if (!result)
        *error = QStringLiteral("The new site certificate could not be read back");
    return result;
}

QByteArray SiteCertificate::toPem() const
{
    return key.toPem() + certificate.toPem();
}

std::optional<SiteCertificate> SiteCertificate::fromPem(const QByteArray &pem)
{
    // OpenSSL checks that the key belongs to the certificate; each reader
    // skips the other's PEM block.
    const Bio keyBio = readBio(pem);
    // Reading uses up a BIO, so each reader gets its own and starts from the beginning.
    const Bio certificateBio = readBio(pem);
    // We never write an encrypted block, so one is not ours. Without a
    // callback of its own, OpenSSL would ask for the pass phrase on the
    // terminal and hold up the service's start until somebody answered.
    pem_password_cb *const noPassPhrase = [](char *, int, int, void *) { return -1; };
    const Pkey key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, noPassPhrase, nullptr));
    const X509Ptr certificate(PEM_read_bio_X509(certificateBio.get(), nullptr, noPassPhrase, nullptr));
    // The EC test belongs here because QSslKey is told below that the key is of type Ec.
    const bool matching = key && certificate && EVP_PKEY_is_a(key.get(), "EC")
        && X509_check_private_key(certificate.get(), key.get()) == 1;
    // Failed reads leave entries in the error queue; without this, a later openSslError would
    // report them as its own cause.
    ERR_clear_error();
    if (!matching)
        return std::nullopt;

    const Bio keyOut(BIO_new(BIO_s_mem()));
    if (PEM_write_bio_PrivateKey(keyOut.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        ERR_clear_error();
        return std::nullopt;
    }
    SiteCertificate result;
    result.key = QSslKey(bioContents(keyOut.get()), QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(pem, QSsl::Pem);
    if (result.key.isNull() || certificates.isEmpty())
        return std::nullopt;
    result.certificate = certificates.first();
    return result;
}

bool SiteCertificate::fits(const QStringList &dnsNames, const QDateTime &now) const
{
    const QStringList named = certificate.subjectAlternativeNames().values(QSsl::DnsEntry);
    // With renewalDays at 30, a certificate checked on 1 June fits if it expires at the same time
    // on 1 July or later, but not if it expires on 30 June. An extra name is a misfit just as a
    // lacking one is.
    return sortedNames(named) == sortedNames(dnsNames) && certificate.effectiveDate() <= now
        && certificate.expiryDate() >= now.addDays(renewalDays);
}

std::optional<SiteCertificate> SiteCertificate::loadOrCreate(
    const QString &path, const QStringList &dnsNames, bool *renewed, QString *error)
{
    const StateFile file(path);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QString readError;
    // A failed read, text that does not parse and a pair that no longer fits all fall through to
    // making a new one; readError itself is not passed on.
    if (const std::optional<QByteArray> pem = file.read(&readError); pem && readError.isEmpty()) {
        std::optional<SiteCertificate> kept = fromPem(*pem);
        if (kept && kept->fits(dnsNames, now)) {
            *renewed = false;
            return kept;
        }
    }
    // A minute back, so a clock that differs a little from the client's
    // does not make a fresh certificate "not yet valid".
    std::optional<SiteCertificate> created
        = generate(dnsNames, now.addSecs(-60), now.addDays(validityDays), error);
    if (!created)
        return std::nullopt;
    // Written before it is returned: a pair that could not be stored would be lost at the next
    // start, and its fingerprint with it. On this failure *renewed is left untouched.
    const QString writeError = file.write(created->toPem());
    if (!writeError.isEmpty()) {
        *error = QStringLiteral("Cannot write %1: %2").arg(path, writeError);
        return std::nullopt;
    }
    *renewed = true;
    return created;
}
