/*
 * Turns a password and a salt into a 32-byte key, and checks a guess by deriving again with the
 * same salt and iteration count and comparing the results. Creating a hash and matching against a
 * set one each cost a full derivation.
 */
#include "PasswordHash.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace {

constexpr int defaultIterations = 100000;
constexpr int saltBytes = 16;
constexpr int hashBytes = 32;

} // namespace

PasswordHash PasswordHash::create(const QString &password)
{
    PasswordHash result;
    result.m_salt.resize(saltBytes);
    // fillRange counts 32-bit words, not bytes: 16 / 4 = 4 words fill the salt, so saltBytes must
    // stay a multiple of 4.
    QRandomGenerator::system()->fillRange(
        reinterpret_cast<quint32 *>(result.m_salt.data()), saltBytes / sizeof(quint32));
    result.m_iterations = defaultIterations;
    result.m_hash = derive(password, result.m_salt, result.m_iterations);
    return result;
}

PasswordHash PasswordHash::fromStored(const QByteArray &salt, const QByteArray &hash, int iterations)
{
    PasswordHash result;
    // Unusable stored values give an unset hash, which matches no password. The size check also
    // keeps the loop in matches() inside m_hash.
    if (salt.isEmpty() || hash.size() != hashBytes || iterations < 1)
        return result;
    result.m_salt = salt;
    result.m_hash = hash;
    result.m_iterations = iterations;
    return result;
}

bool PasswordHash::matches(const QString &password) const
{
    if (!isSet())
        return false;
    const QByteArray candidate = derive(password, m_salt, m_iterations);
    // Constant-time comparison: the remote-management check must not leak
    // how much of a guess was right.
    unsigned char difference = 0;
    for (int i = 0; i < hashBytes; ++i)
        difference |= static_cast<unsigned char>(candidate[i] ^ m_hash[i]);
    return difference == 0;
}

QByteArray PasswordHash::derive(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, password.toUtf8(), salt, iterations, hashBytes);
}
