#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class LauncherModel;

// The text a user sends along with a problem report: versions, the
// connection, the installation, the launcher's preferences, the service's
// configuration, the tunnels and the last log lines, with every secret taken
// out (SecretRedactor) before anyone sees it. Built from the model and the
// facts about the system given to it, so the same model gives the same text.
class SupportBundle {
public:
    // Facts from outside the model.
    struct Facts {
        QString qtVersion;
        QString operatingSystem;
        QDateTime createdAt;
        QStringList diagnostics;
    };
    // The log lines a bundle carries at most, the newest.
    static constexpr qsizetype logLines = 1000;

    // The running system's facts, now.
    static Facts currentFacts();
    static QString text(const LauncherModel &model, const Facts &facts);
    // "OrvaneLauncher_诊断_yyyyMMdd_HHmmss.txt" for the moment given.
    static QString fileName(const QDateTime &at);
    // Writes the text as UTF-8 in place of the file at path, all at once, and
    // readable by the user alone (0600) from the moment it exists. Empty on
    // success, else the system's reason.
    static QString write(const QString &path, const QString &text);
};
