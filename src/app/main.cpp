#include "LauncherCommandLine.h"
#include "OrvaneLauncherApp.h"
#include "TerminationSignals.h"

#include <QApplication>

#include <cstdio>

namespace {

// --version, --help and a refused command line: answered with no display,
// no window and no word to a launcher or service that may be running.
int answer(const LauncherCommandLine &commandLine, int &argc, char **argv)
{
    // For the program's name in the usage line and the place of the bundle
    // information beside the executable.
    const QCoreApplication app(argc, argv);
    switch (commandLine.action()) {
    case LauncherCommandLine::Action::ShowHelp:
        std::fputs(qPrintable(commandLine.helpText()), stdout);
        return 0;
    case LauncherCommandLine::Action::ShowVersion: {
        QString ignored;
        std::fputs(qPrintable(LauncherCommandLine::versionText(QStringLiteral(ORVANE_LAUNCHER_VERSION),
                       BundleInfo::load(BundleInfo::standardPath(), &ignored))),
            stdout);
        return 0;
    }
    case LauncherCommandLine::Action::Refuse:
    case LauncherCommandLine::Action::Run:
        break;
    }
    std::fprintf(stderr, "orvane-launcher: %s\nTry 'orvane-launcher --help' for the options.\n",
        qPrintable(commandLine.errorText()));
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    // From the moment this process exists a newer launcher may find it and
    // ask it to end: that must be a plain quit, never death by the default
    // action, so the handler comes before anything else.
    TerminationSignals::install();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const LauncherCommandLine commandLine(arguments);
    if (commandLine.action() != LauncherCommandLine::Action::Run)
        return answer(commandLine, argc, argv);

    // The create-tunnel window's web engine shares the windows' OpenGL
    // contexts; Qt fixes that choice when the application object is made.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    OrvaneLauncherApp::describeApplication(QStringLiteral(ORVANE_LAUNCHER_VERSION));
    // The launcher lives on in the tray when its window is hidden.
    QApplication::setQuitOnLastWindowClosed(false);

    OrvaneLauncherApp launcher;
    if (!launcher.start(commandLine.startsHidden() ? AppDelegate::WindowAtStart::Hidden
                                                   : AppDelegate::WindowAtStart::Shown))
        return 1;
    return QApplication::exec();
}
