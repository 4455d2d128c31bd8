/*
 * Holds an exclusive flock through one open descriptor: taking it opens the file and locks it
 * without waiting, and closing the descriptor gives it up.
 */
#include "InstanceLock.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString InstanceLock::pathIn(const QString &container)
{
    return container + QStringLiteral("/Library/Caches/velmux-service.lock");
}

InstanceLock::Result InstanceLock::take(const QString &path)
{
    // A lock already held is dropped first, so a failed take leaves this object holding nothing,
    // not its earlier lock.
    release();
    // Close-on-exec: a program the service starts (the file manager) must not
    // inherit the lock and keep it after the service has gone.
    const int fd = ::open(
        QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        return { Outcome::Failed,
            QStringLiteral("Cannot open the lock file %1: %2").arg(path, systemError(errno)) };
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved before close(), which may overwrite errno.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            return { Outcome::HeldElsewhere,
                QStringLiteral("Another velmux-service is already running here (it holds %1)").arg(path) };
        }
        return { Outcome::Failed, QStringLiteral("Cannot lock %1: %2").arg(path, systemError(error)) };
    }
    m_fd = fd;
    return { Outcome::Taken, {} };
}

void InstanceLock::release()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    // Marks the lock as gone, so a second release() cannot close a descriptor number that has
    // since been reused.
    m_fd = -1;
}
