#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

// Modal alerts over the launcher's windows. None of them blocks the caller:
// each returns a future that finishes when the user answers.
class Alerts {
public:
    virtual ~Alerts() = default;

    // A warning with one standard button.
    virtual QFuture<void> warning(const QString &title, const QString &message) = 0;
    // An informational alert with one button titled button.
    virtual QFuture<void> information(const QString &title, const QString &message, const QString &button) = 0;
    // A critical alert with the given buttons, left to right; resolves with
    // the index of the one chosen.
    virtual QFuture<int> critical(const QString &title, const QString &message, const QStringList &buttons) = 0;
};
