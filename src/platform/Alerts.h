#pragma once

#include <QFuture>
#include <QString>

// Modal alerts over the launcher's windows.
class Alerts {
public:
    virtual ~Alerts() = default;

    // Shows a warning with one button; the future finishes when the user
    // dismisses it. Never blocks the caller.
    virtual QFuture<void> warning(const QString &title, const QString &message) = 0;
};
