#pragma once

#include <QProcessEnvironment>
#include <QString>

// The directory the launcher and the service share: $ORVANE_APP_GROUP_DIR when
// set, otherwise ${XDG_DATA_HOME:-$HOME/.local/share}/orvane. Both programs
// must agree on it, so it lives here beside the socket path.
namespace AppGroupContainer {

QString path();
// The same for a process with this environment (another process's, read
// from /proc, to tell whether it shares our container).
QString pathFor(const QProcessEnvironment &environment);

// Creates the container and its "Library/Caches" folder with mode 0700.
// Returns an empty string on success, otherwise what went wrong.
QString ensureCachesDirectory(const QString &container);

} // namespace AppGroupContainer
