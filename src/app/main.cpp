#include "OrvaneLauncherApp.h"
#include "TerminationSignals.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // From the moment this process exists a newer launcher may find it and
    // ask it to end: that must be a plain quit, never death by the default
    // action, so the handler comes before anything else.
    TerminationSignals::install();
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
