/*
 * Starts the bundled service as a process of its own and opens web addresses in the user's
 * browser.
 */
#include "DesktopWorkspace.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

QString DesktopWorkspace::bundledServicePath()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath()
        + QStringLiteral("/../libexec/orvane-launcher/velmux-service"));
}

QString DesktopWorkspace::startService()
{
    const QString program = bundledServicePath();
    // Checked first so that a broken installation is reported with the path concerned.
    if (!QFileInfo(program).isExecutable())
        return QStringLiteral("The service program %1 is missing or not executable").arg(program);
    // startDetached puts the service in a session of its own, so it outlives
    // the launcher and never receives the launcher's terminal signals.
    QProcess process;
    process.setProgram(program);
    // A detached process would otherwise inherit the launcher's own streams.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QString error;
    if (!process.startDetached())
        error = QStringLiteral("Cannot start %1: %2").arg(program, process.errorString());
    // Empty means the process was started, not that the service is ready.
    return error;
}

bool DesktopWorkspace::openUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // Other schemes, such as file, return false without reaching the desktop.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    return QDesktopServices::openUrl(url);
}
