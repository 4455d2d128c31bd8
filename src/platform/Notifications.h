#pragma once

#include <QFuture>
#include <QString>

// System notifications of the desktop.
class Notifications {
public:
    virtual ~Notifications() = default;

    // Resolves on the main thread with whether notifications can be shown.
    virtual QFuture<bool> requestPermission() = 0;
    // Shows a notification with the default sound. A later post with the same
    // identifier takes the place of the earlier one.
    virtual void post(const QString &identifier, const QString &title, const QString &subtitle) = 0;
};
