/*
 * Keeps salt, hash and iteration count together, since a later check needs all three to repeat the
 * derivation.
 */
#pragma once

#include <QByteArray>
#include <QString>

// A password kept only as a salted, slow hash (PBKDF2-SHA256).
class PasswordHash {
public:
    PasswordHash() = default;
    static PasswordHash create(const QString &password);
    static PasswordHash fromStored(const QByteArray &salt, const QByteArray &hash, int iterations);

    // An empty hash is the mark of "no password", so a default-constructed object is unset.
    bool isSet() const { return !m_hash.isEmpty(); }
    bool matches(const QString &password) const;

    QByteArray salt() const { return m_salt; }
    QByteArray hash() const { return m_hash; }
    int iterations() const { return m_iterations; }

private:
    static QByteArray derive(const QString &password, const QByteArray &salt, int iterations);

    QByteArray m_salt;
    QByteArray m_hash;
    int m_iterations = 0;
};
