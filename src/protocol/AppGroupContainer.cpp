/*
 * Works out the shared directory from environment variables and creates it with owner-only access.
 * path() is pathFor() applied to our own environment, so both follow the same fallback order.
 */
#include "AppGroupContainer.h"

#include <QDir>
#include <QFile>

namespace AppGroupContainer {

QString path()
{
    return pathFor(QProcessEnvironment::systemEnvironment());
}

QString pathFor(const QProcessEnvironment &environment)
{
    // The override is the container itself: /tmp/x stays /tmp/x, whereas a data home of /tmp/x
    // gives /tmp/x/orvane. An empty variable counts as unset.
    const QString overridden = environment.value(QStringLiteral("ORVANE_APP_GROUP_DIR"));
    if (!overridden.isEmpty())
        return QDir::cleanPath(overridden);
    QString dataHome = environment.value(QStringLiteral("XDG_DATA_HOME"));
    if (dataHome.isEmpty()) {
        // As QDir::homePath() has it for our own process.
        QString home = environment.value(QStringLiteral("HOME"));
        if (home.isEmpty())
            home = QDir::rootPath();
        dataHome = home + QStringLiteral("/.local/share");
    }
    return QDir::cleanPath(dataHome + QStringLiteral("/orvane"));
}

QString ensureCachesDirectory(const QString &container)
{
    constexpr auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // Parents come first, so each level is restricted before the next is created. Existing
    // directories get their mode reset too.
    for (const QString &dir : { container, container + QStringLiteral("/Library"),
             container + QStringLiteral("/Library/Caches") }) {
        if (!QDir().mkpath(dir))
            return QStringLiteral("Cannot create directory %1").arg(dir);
        if (!QFile::setPermissions(dir, ownerOnly))
            return QStringLiteral("Cannot restrict permissions of %1").arg(dir);
    }
    return {};
}

} // namespace AppGroupContainer
