/*
 * Reads, replaces and sets aside one file, with an error text or an empty optional telling the
 * caller how it went.
 */
#include "StateFile.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>

StateFile::StateFile(QString path)
    : m_path(std::move(path))
{
}

std::optional<QByteArray> StateFile::read(QString *error) const
{
    QFile file(m_path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        // Present but empty, unlike the missing file above: the caller tells the two apart by the
        // optional and reads the reason in *error.
        return QByteArray();
    }
    return file.readAll();
}

QString StateFile::write(const QByteArray &contents) const
{
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // Restrict the temporary file before anything is written to it; the rename
    // keeps these permissions.
    if (!file.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        return QStringLiteral("Cannot restrict permissions of %1").arg(m_path);
    // Until commit() renames it, the new content is only in the temporary file, so a short write
    // leaves the old file in place.
    if (file.write(contents) != contents.size() || !file.commit())
        return file.errorString();
    return {};
}

QString StateFile::moveAside() const
{
    QString aside = m_path + QStringLiteral(".corrupt-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    QFile::rename(m_path, aside);
    return aside;
}
