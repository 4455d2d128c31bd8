#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

#include <memory>

class QWindow;

// Modal alerts over the launcher's windows. None of them blocks the caller:
// each returns a future that finishes when the user answers. An alert closed
// without an answer (the launcher quitting) cancels its future, so nothing
// waiting on it acts on an answer nobody gave.
class Alerts {
public:
    virtual ~Alerts() = default;

    // A warning with one standard button.
    virtual QFuture<void> warning(const QString &title, const QString &message) = 0;
    // An informational alert with one button titled button.
    virtual QFuture<void> information(const QString &title, const QString &message, const QString &button)
        = 0;
    // A warning asking for a choice between the given buttons, left to
    // right, the first the default; resolves with the index of the one
    // chosen.
    virtual QFuture<int> confirm(const QString &title, const QString &message, const QStringList &buttons)
        = 0;
    // A critical alert with the given buttons, left to right; resolves with
    // the index of the one chosen.
    virtual QFuture<int> critical(const QString &title, const QString &message, const QStringList &buttons)
        = 0;

    // Alerts that belong to another window than these (the create-tunnel
    // window's own); they close unanswered when that window goes away.
    virtual std::unique_ptr<Alerts> over(QWindow *window) = 0;
    // Closes every open alert, of every window, unanswered.
    virtual void closeAll() = 0;
};
