/*
 * Turns the argument list into one decision while the object is built: the options are registered
 * first, the list is parsed once, and the outcome is stored for the getters. parse() neither
 * prints nor exits, so the caller has to act on the chosen action itself. The help text is the
 * exception to the stored results: the kept parser composes it on request.
 */
#include "LauncherCommandLine.h"

namespace {

// Options QGuiApplication and QApplication take out of the arguments
// themselves; the parser has to know them so that they are not refused.
const char *const qtValueOptions[]
    = { "platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger", "qwindowgeometry",
          "qwindowicon", "qwindowtitle", "session", "display", "geometry", "style", "stylesheet" };
// These take no value, so in "-sync foo" the word foo is a positional argument and is refused.
const char *const qtFlagOptions[] = { "reverse", "widgetcount", "nograb", "dograb", "sync" };

} // namespace

LauncherCommandLine::LauncherCommandLine(const QStringList &arguments)
{
    m_parser.setApplicationDescription(
        QStringLiteral("Orvane Launcher: the desktop launcher for OrvaneFrp tunnels.\n"
                       "Qt's standard options, such as -platform NAME, are accepted too."));
    // Qt's own options come with one dash and a whole word.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Not addHelpOption(): it brings --help-all, whose list of Qt's options
    // only QCommandLineParser::process() prints (and then exits on its own).
    const QCommandLineOption help({ QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?") },
        QStringLiteral("Displays help on commandline options."));
    m_parser.addOption(help);
    const QCommandLineOption version = m_parser.addVersionOption();
    const QCommandLineOption hidden(QStringLiteral("hidden"),
        QStringLiteral("Start with the window hidden in the tray (without a tray, quit at once)."));
    m_parser.addOption(hidden);
    for (const char *name : qtValueOptions) {
        // The non-empty value name makes the option take a value: without it, the xcb in
        // "-platform xcb" would count as a positional argument and be refused.
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        m_parser.addOption(option);
    }
    for (const char *name : qtFlagOptions) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        m_parser.addOption(option);
    }

    // The order of the tests sets the precedence: "--help foo" is refused, and --help wins over
    // --version. If none matches, the action stays Run.
    if (!m_parser.parse(arguments)) {
        m_action = Action::Refuse;
        m_error = m_parser.errorText();
    } else if (!m_parser.positionalArguments().isEmpty()) {
        m_action = Action::Refuse;
        m_error
            = QStringLiteral("Unexpected argument '%1'.").arg(m_parser.positionalArguments().constFirst());
    } else if (m_parser.isSet(help)) {
        m_action = Action::ShowHelp;
    } else if (m_parser.isSet(version)) {
        m_action = Action::ShowVersion;
    }
    // Set whatever the action is, so "--version --hidden" gives ShowVersion with this true.
    m_startsHidden = m_parser.isSet(hidden);
}

QString LauncherCommandLine::versionText(
    const QString &launcherVersion, const std::optional<BundleInfo> &bundle)
{
    QString text = QStringLiteral("orvane-launcher %1\n").arg(launcherVersion);
    if (bundle && !bundle->serviceVersion.isEmpty())
        text += QStringLiteral("velmux-service %1\n").arg(bundle->serviceVersion);
    if (bundle && !bundle->frpcVersion.isEmpty())
        text += QStringLiteral("frpc %1\n").arg(bundle->frpcVersion);
    return text;
}
