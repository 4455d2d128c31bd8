#pragma once

#include "Alerts.h"
#include "LoginItem.h"
#include "Notifications.h"
#include "Platform.h"
#include "UserDefaults.h"

#include <QList>
#include <QTemporaryDir>

#include <memory>

// Login item whose answers a test scripts: each setEnabled() takes the next
// scripted error (empty = success) and records what was asked.
class FakeLoginItem : public LoginItem {
public:
    bool enabled = false;
    QList<QString> scriptedErrors;
    QList<bool> requests;

    bool isEnabled() const override { return enabled; }
    QString setEnabled(bool value) override
    {
        requests.append(value);
        const QString error = scriptedErrors.isEmpty() ? QString() : scriptedErrors.takeFirst();
        if (error.isEmpty())
            enabled = value;
        return error;
    }
};

class FakeNotifications : public Notifications {
public:
    struct Posted {
        QString identifier;
        QString title;
        QString subtitle;
    };
    bool granted = true;
    int permissionRequests = 0;
    QList<Posted> posted;

    QFuture<bool> requestPermission() override
    {
        ++permissionRequests;
        return QtFuture::makeReadyFuture(granted);
    }
    void post(const QString &identifier, const QString &title, const QString &subtitle) override
    {
        posted.append({ identifier, title, subtitle });
    }
};

// Records every alert and dismisses it at once.
class FakeAlerts : public Alerts {
public:
    struct Shown {
        QString title;
        QString message;
    };
    QList<Shown> shown;

    QFuture<void> warning(const QString &title, const QString &message) override
    {
        shown.append({ title, message });
        return QtFuture::makeReadyFuture();
    }
};

// Doubles for every facility, with preferences in a private temporary file.
struct FakePlatform {
    QTemporaryDir dir;
    QString settingsPath = dir.filePath(QStringLiteral("orvane-launcher.conf"));
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(settingsPath);
    FakeLoginItem loginItem;
    FakeNotifications notifications;
    FakeAlerts alerts;

    Platform platform() { return { defaults.get(), &loginItem, &notifications, &alerts }; }
    // A fresh view of the file, as the next launch would have.
    void reopenDefaults() { defaults = std::make_unique<UserDefaults>(settingsPath); }
};
