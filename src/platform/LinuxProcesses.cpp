#include "LinuxProcesses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray containerVariable = QByteArrayLiteral("ORVANE_APP_GROUP_DIR=");

QString executableName(qint64 pid)
{
    QString target = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    target.remove(QStringLiteral(" (deleted)")); // the binary was replaced since it started
    return QFileInfo(target).fileName();
}

// The container variable of a process, or nothing when it has none. The
// environment is the one the process started with.
std::optional<QByteArray> containerOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> entries = file.readAll().split('\0');
    for (const QByteArray &entry : entries) {
        if (entry.startsWith(containerVariable))
            return entry.mid(containerVariable.size());
    }
    return std::nullopt;
}

std::optional<QByteArray> ownContainer()
{
    if (!qEnvironmentVariableIsSet("ORVANE_APP_GROUP_DIR"))
        return std::nullopt;
    return qgetenv("ORVANE_APP_GROUP_DIR");
}

bool ownedByUs(qint64 pid)
{
    struct stat info {};
    return ::stat(QStringLiteral("/proc/%1").arg(pid).toLocal8Bit().constData(), &info) == 0
        && info.st_uid == ::getuid();
}

// Start time in clock ticks since boot (field 22 of /proc/PID/stat).
qulonglong startTime(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = file.readAll();
    // The command name may contain spaces and parentheses; fields follow the last ')'.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 19 ? fields.at(19).toULongLong() : 0;
}

} // namespace

QList<qint64> LinuxProcesses::find(const QString &executable) const
{
    const qint64 self = ::getpid();
    const auto container = ownContainer();
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid || pid == self || !ownedByUs(pid))
            continue;
        if (executableName(pid) == executable && containerOf(pid) == container)
            found.append(pid);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](qint64 a, qint64 b) { return startTime(a) < startTime(b); });
    return found;
}

bool LinuxProcesses::isRunning(qint64 pid) const
{
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0)
        return false;
    // A zombie has ended; it only waits for its parent to collect it.
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = file.readAll();
    const int close = stat.lastIndexOf(')');
    return close < 0 || stat.mid(close + 2, 1) != "Z";
}

bool LinuxProcesses::terminate(qint64 pid)
{
    return pid > 0 && ::kill(static_cast<pid_t>(pid), SIGTERM) == 0;
}

bool LinuxProcesses::forceTerminate(qint64 pid)
{
    return pid > 0 && ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
}
