#pragma once

#include "BundleInfo.h"

#include <QCommandLineParser>
#include <QStringList>

#include <optional>

// What the launcher's command line asks for. Read before the application
// object exists: answering --version or --help needs no display, and must
// neither start the launcher nor end one that is already running.
class LauncherCommandLine {
public:
    enum class Action { Run, ShowVersion, ShowHelp, Refuse };

    explicit LauncherCommandLine(const QStringList &arguments);

    Action action() const { return m_action; }
    // --hidden: the window starts in the tray (without one the launcher quits
    // at once, as closing its window does there).
    bool startsHidden() const { return m_startsHidden; }
    // For Refuse: what was wrong, in one line.
    QString errorText() const { return m_error; }
    QString helpText() const { return m_parser.helpText(); }

    // "orvane-launcher <version>", then the bundled service's and frpc's
    // versions when the bundle information says them.
    static QString versionText(const QString &launcherVersion, const std::optional<BundleInfo> &bundle);

private:
    QCommandLineParser m_parser;
    Action m_action = Action::Run;
    bool m_startsHidden = false;
    QString m_error;
};
