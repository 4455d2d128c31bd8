#include "OrvaneLauncherApp.h"
#include "TerminationSignals.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // From the moment this process exists a newer launcher may find it and
    // ask it to end: that must be a plain quit, never death by the default
    // action, so the handler comes before anything else.
    TerminationSignals::install();
    // The create-tunnel window's web engine shares the windows' OpenGL
    // contexts; Qt fixes that choice when the application object is made.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvane-launcher"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orvane Launcher"));
    QApplication::setOrganizationName(QStringLiteral("orvane"));
    QApplication::setDesktopFileName(QStringLiteral("orvane-launcher"));
    QApplication::setApplicationVersion(QStringLiteral(ORVANE_LAUNCHER_VERSION));
    // The launcher lives on in the tray when its window is hidden.
    QApplication::setQuitOnLastWindowClosed(false);

    OrvaneLauncherApp launcher;
    if (!launcher.start())
        return 1;
    return QApplication::exec();
}
