#pragma once

#include "Alerts.h"
#include "BundleInfo.h"
#include "LoginItem.h"
#include "Notifications.h"
#include "Pasteboard.h"
#include "Platform.h"
#include "Processes.h"
#include "UserDefaults.h"
#include "Workspace.h"

#include <QMultiMap>
#include <QSet>
#include <functional>

#include <QList>
#include <QStringList>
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
        QString error = scriptedErrors.isEmpty() ? QString() : scriptedErrors.takeFirst();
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

    // Answers of critical alerts, in order; an empty list answers 0.
    QList<int> criticalAnswers;
    // The buttons of each critical alert shown.
    QList<QStringList> criticalButtons;

    QFuture<void> warning(const QString &title, const QString &message) override
    {
        shown.append({ title, message });
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> information(const QString &title, const QString &message, const QString &) override
    {
        shown.append({ title, message });
        return QtFuture::makeReadyFuture();
    }
    // Answers of confirmations, in order; an empty list answers 0. The
    // buttons of each confirmation shown.
    QList<int> confirmAnswers;
    QList<QStringList> confirmButtons;

    QFuture<int> confirm(const QString &title, const QString &message, const QStringList &buttons) override
    {
        shown.append({ title, message });
        confirmButtons.append(buttons);
        return QtFuture::makeReadyFuture(confirmAnswers.isEmpty() ? 0 : confirmAnswers.takeFirst());
    }
    QFuture<int> critical(const QString &title, const QString &message, const QStringList &buttons) override
    {
        shown.append({ title, message });
        criticalButtons.append(buttons);
        return QtFuture::makeReadyFuture(criticalAnswers.isEmpty() ? 0 : criticalAnswers.takeFirst());
    }
    // Another window's alerts land in the same records.
    std::unique_ptr<Alerts> over(QWindow *) override { return std::make_unique<ForwardingAlerts>(*this); }
    int closedAll = 0;
    void closeAll() override { ++closedAll; }

private:
    class ForwardingAlerts : public Alerts {
    public:
        explicit ForwardingAlerts(Alerts &to)
            : m_to(to)
        {
        }
        QFuture<void> warning(const QString &title, const QString &message) override
        {
            return m_to.warning(title, message);
        }
        QFuture<void> information(
            const QString &title, const QString &message, const QString &button) override
        {
            return m_to.information(title, message, button);
        }
        QFuture<int> confirm(
            const QString &title, const QString &message, const QStringList &buttons) override
        {
            return m_to.confirm(title, message, buttons);
        }
        QFuture<int> critical(
            const QString &title, const QString &message, const QStringList &buttons) override
        {
            return m_to.critical(title, message, buttons);
        }
        std::unique_ptr<Alerts> over(QWindow *window) override { return m_to.over(window); }
        void closeAll() override { m_to.closeAll(); }

    private:
        Alerts &m_to;
    };
};

// A process table a test fills in. Terminating removes a process unless the
// test made it refuse; forcing always works unless refused as well. Every
// process counts as older than the caller and as handling SIGTERM unless the
// test says otherwise.
class FakeProcesses : public Processes {
public:
    QMultiMap<QString, qint64> running; // executable name -> pid, oldest first
    QSet<qint64> newer;
    QSet<qint64> withoutHandler;
    bool refuseTerminate = false;
    bool refuseForce = false;
    QList<qint64> terminated;
    QList<qint64> forced;

    QList<qint64> find(const QString &executableName) const override
    {
        return running.values(executableName);
    }
    QList<qint64> findOlder(const QString &executableName) const override
    {
        QList<qint64> older = find(executableName);
        older.removeIf([this](qint64 pid) { return newer.contains(pid); });
        return older;
    }
    bool handlesTermination(qint64 pid) const override { return !withoutHandler.contains(pid); }
    bool isRunning(qint64 pid) const override
    {
        return std::find(running.cbegin(), running.cend(), pid) != running.cend();
    }
    bool terminate(qint64 pid) override
    {
        if (refuseTerminate || !isRunning(pid))
            return false;
        terminated.append(pid);
        remove(pid);
        return true;
    }
    bool forceTerminate(qint64 pid) override
    {
        if (refuseForce || !isRunning(pid))
            return false;
        forced.append(pid);
        remove(pid);
        return true;
    }
    void remove(qint64 pid)
    {
        for (auto it = running.begin(); it != running.end();) {
            if (it.value() == pid)
                it = running.erase(it);
            else
                ++it;
        }
    }
};

// Records starts of the service (each may fail with a scripted error) and
// opened addresses.
class FakeWorkspace : public Workspace {
public:
    int starts = 0;
    QString startError;
    std::function<void()> onStart;
    QList<QUrl> opened;

    QString startService() override
    {
        ++starts;
        if (onStart)
            onStart();
        return startError;
    }
    bool openUrl(const QUrl &url) override
    {
        opened.append(url);
        return true;
    }
};

// Records what was written; a refusing one keeps nothing, as a desktop
// without a clipboard would. A test that reads the desktop's clipboard back
// has it passed on there too.
class FakePasteboard : public Pasteboard {
public:
    bool refuse = false;
    QStringList written;
    Pasteboard *passOnTo = nullptr;

    bool setString(const QString &text) override
    {
        if (refuse)
            return false;
        written.append(text);
        return !passOnTo || passOnTo->setString(text);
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
    FakeProcesses processes;
    FakeWorkspace workspace;
    FakePasteboard pasteboard;
    BundleInfo bundleInfo { QStringLiteral("0.1.0"), QStringLiteral("1.4.2"), QStringLiteral("0.51.3"),
        QStringLiteral("www.orvanefrp.example"), QStringLiteral("docs.orvanefrp.example"),
        QStringLiteral("orvanefrp.example") };
    // Empty: the model makes no connection. Tests that want one start a
    // service and put its socket here before building the model.
    QString serviceSocket;

    Platform platform()
    {
        return { defaults.get(), &loginItem, &notifications, &alerts, &processes, &workspace, &pasteboard,
            &bundleInfo, serviceSocket };
    }
    // A fresh view of the file, as the next launch would have.
    void reopenDefaults()
    {
        defaults.reset(); // its last writes land first
        defaults = std::make_unique<UserDefaults>(settingsPath);
    }
};
