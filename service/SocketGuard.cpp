/*
 * Clears the way for a service to create its Unix socket and afterwards narrows the file's
 * permissions. The path is examined in order: length, file type, then a trial connection, and only
 * a socket that takes no connection is unlinked.
 */
#include "SocketGuard.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// True when something accepts connections on the socket.
bool somebodyListens(const QByteArray &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The caller has checked that the path is shorter than sun_path, and the zeroed structure
    // supplies the terminating null.
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

} // namespace

SocketGuard::Result SocketGuard::prepare(const QString &socketPath)
{
    const QByteArray path = QFile::encodeName(socketPath);
    // Equality is refused too, since the terminating null needs a byte: with a 108-byte sun_path,
    // 107 bytes is the longest path.
    if (static_cast<std::size_t>(path.size()) >= sizeof(sockaddr_un::sun_path)) {
        return { Outcome::Failed,
            QStringLiteral("The socket path %1 is too long for a Unix socket").arg(socketPath) };
    }

    struct stat info { };
    // lstat() judges a symbolic link itself, so a link is refused below rather than followed.
    if (::lstat(path.constData(), &info) != 0)
        return { Outcome::Ready, {} };
    if (!S_ISSOCK(info.st_mode)) {
        return { Outcome::Failed,
            QStringLiteral("%1 exists and is not a socket; not touching it").arg(socketPath) };
    }
    // Under the lock this is a service of an older build, which takes no lock.
    if (somebodyListens(path)) {
        return { Outcome::AlreadyRunning,
            QStringLiteral("Another velmux-service is already answering on %1").arg(socketPath) };
    }
    if (::unlink(path.constData()) != 0) {
        return { Outcome::Failed,
            QStringLiteral("Cannot remove the stale socket %1: %2")
                .arg(socketPath, QString::fromLocal8Bit(std::strerror(errno))) };
    }
    return { Outcome::Ready, QStringLiteral("Removed a stale socket left at %1").arg(socketPath) };
}

// Returns an empty string on success. The file must already exist, so this comes after the server
// starts listening.
QString SocketGuard::restrict(const QString &socketPath)
{
    if (::chmod(QFile::encodeName(socketPath).constData(), S_IRUSR | S_IWUSR) != 0) {
        return QStringLiteral("Cannot restrict permissions of %1: %2")
            .arg(socketPath, QString::fromLocal8Bit(std::strerror(errno)));
    }
    return {};
}
