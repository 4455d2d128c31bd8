/*
 * Feeds argument lists to LauncherCommandLine and compares the action, the hidden flag and the
 * error text it derives from them. The cases sit in one table, and a single slot parses each row's
 * list once and checks all three results together. Two more tests look at the longer texts, the
 * help and the version listing. Only strings go in and come out, so the tests run without a GUI
 * application object.
 */
#include "LauncherCommandLine.h"

#include <QTest>

using Action = LauncherCommandLine::Action;

// What the program makes of its arguments, before anything starts.
class TestLauncherCommandLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void arguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Action>("action");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QString>("error");
        // Puts the program name in front, as in a real argv, so rows name just what the user
        // typed. The defaults fit a visible start without an error.
        const auto row = [](const char *name, const QStringList &arguments, Action action,
                             bool hidden = false, const QString &error = QString()) {
            QTest::newRow(name) << (QStringList { QStringLiteral("orvane-launcher") } + arguments) << action
                                << hidden << error;
        };
        row("nothing", {}, Action::Run);
        row("hidden", { "--hidden" }, Action::Run, true);
        row("version", { "--version" }, Action::ShowVersion);
        row("version, short", { "-v" }, Action::ShowVersion);
        row("help", { "--help" }, Action::ShowHelp);
        row("help, short", { "-h" }, Action::ShowHelp);
        // The version comes first here, so taking the first match would give ShowVersion and fail.
        row("help wins over version", { "--version", "--help" }, Action::ShowHelp);
        // "offscreen" must be consumed as the value of -platform. Read as a stray argument it
        // would end in Refuse, like "tunnels" below.
        row("Qt's platform option", { "-platform", "offscreen", "--hidden" }, Action::Run, true);
        row("Qt's flag and joined value", { "-reverse", "-style=Fusion" }, Action::Run);
        row("unknown option", { "--frobnicate" }, Action::Refuse, false, "Unknown option 'frobnicate'.");
        // An error outranks even help, although help outranks version.
        row("unknown option beside help", { "--help", "--frobnicate" }, Action::Refuse, false,
            "Unknown option 'frobnicate'.");
        row("stray argument", { "tunnels" }, Action::Refuse, false, "Unexpected argument 'tunnels'.");
        // This message keeps the option's dash, while the one for an unknown option drops the
        // dashes.
        row("option missing its value", { "-platform" }, Action::Refuse, false,
            "Missing value after '-platform'.");
    }

    void arguments()
    {
        QFETCH(QStringList, arguments);
        const LauncherCommandLine commandLine(arguments);
        QTEST(commandLine.action(), "action");
        QTEST(commandLine.startsHidden(), "hidden");
        QTEST(commandLine.errorText(), "error");
    }

    // Qt's options are accepted but not listed one by one.
    void helpListsTheLaunchersOwnOptions()
    {
        const QString help = LauncherCommandLine({ QStringLiteral("orvane-launcher") }).helpText();
        for (const char *option : { "--help", "--version", "--hidden" })
            QVERIFY2(help.contains(QLatin1String(option)), option);
        // Looks for the double-dash spelling, in which the help lists the launcher's own options.
        QVERIFY(!help.contains(QLatin1String("--platform")) && !help.contains(QLatin1String("--reverse")));
    }

    void versionNamesTheBundledPrograms()
    {
        const BundleInfo bundle { QStringLiteral("0.1.0"), QStringLiteral("1.4.2"), QStringLiteral("0.51.3"),
            QString(), QString(), QString() };
        QCOMPARE(LauncherCommandLine::versionText(QStringLiteral("0.1.0"), bundle),
            QStringLiteral("orvane-launcher 0.1.0\nvelmux-service 1.4.2\nfrpc 0.51.3\n"));
        // Without a bundle the launcher's own line still appears, so its version has to come from
        // the first argument.
        QCOMPARE(LauncherCommandLine::versionText(QStringLiteral("0.1.0"), std::nullopt),
            QStringLiteral("orvane-launcher 0.1.0\n"));
    }
};

QTEST_GUILESS_MAIN(TestLauncherCommandLine)
#include "tst_launchercommandline.moc"
