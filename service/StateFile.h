#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// One file in the state directory, readable and writable by its owner only
// and always replaced atomically, so a crash never leaves half a file.
class StateFile {
public:
    explicit StateFile(QString path);

    QString path() const { return m_path; }

    // The contents, or nothing when the file does not exist. *error is set
    // when it exists but cannot be read.
    std::optional<QByteArray> read(QString *error) const;
    // Returns an empty string on success, otherwise what went wrong.
    QString write(const QByteArray &contents) const;
    // Moves a file we could not use out of the way; returns its new path.
    QString moveAside() const;

private:
    QString m_path;
};
