#include "LinuxProcesses.h"

#include "AppGroupContainer.h"
#include "ProcessStat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

// Older first; the process id settles a tie of the clock tick.
using Age = std::pair<qulonglong, qint64>;

std::optional<Age> ageOf(qint64 pid)
{
    const auto stat = ProcessStat::read(pid);
    if (!stat)
        return std::nullopt;
    return Age { stat->startTime, pid };
}

QString executableName(qint64 pid)
{
    QString target = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    target.remove(QStringLiteral(" (deleted)")); // the binary was replaced since it started
    return QFileInfo(target).fileName();
}

// The environment a process started with. One caught inside exec (a service
// started a moment ago) runs its new program already but shows an empty
// environment until the kernel has laid it out: that lasts well under a
// millisecond, and is waited for, a bounded time.
QByteArray environmentOf(qint64 pid)
{
    using namespace std::chrono_literals;
    for (auto waited = 0ms;; waited += 1ms) {
        QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QByteArray environment = file.readAll();
        if (!environment.isEmpty() || waited >= 200ms)
            return environment;
        const auto stat = ProcessStat::read(pid);
        if (!stat || !stat->loadingProgram)
            return environment;
        std::this_thread::sleep_for(1ms);
    }
}

// The container a process works with, from the environment it started with,
// a relative path taken from its working directory.
QString containerOf(qint64 pid)
{
    QProcessEnvironment environment;
    const QList<QByteArray> entries = environmentOf(pid).split('\0');
    for (const QByteArray &entry : entries) {
        const qsizetype equals = entry.indexOf('=');
        if (equals > 0)
            environment.insert(
                QString::fromLocal8Bit(entry.left(equals)), QString::fromLocal8Bit(entry.mid(equals + 1)));
    }
    const QDir workingDirectory(QFile::symLinkTarget(QStringLiteral("/proc/%1/cwd").arg(pid)));
    return QDir::cleanPath(workingDirectory.absoluteFilePath(AppGroupContainer::pathFor(environment)));
}

QString ownContainer()
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(AppGroupContainer::path()));
}

bool ownedByUs(qint64 pid)
{
    struct stat info { };
    return ::stat(QStringLiteral("/proc/%1").arg(pid).toLocal8Bit().constData(), &info) == 0
        && info.st_uid == ::getuid();
}

// Our installation's processes running the executable, oldest first.
QList<Age> scan(const QString &executable)
{
    const qint64 self = ::getpid();
    const QString container = ownContainer();
    QList<Age> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid || pid == self || !ownedByUs(pid) || executableName(pid) != executable
            || containerOf(pid) != container)
            continue;
        if (const auto age = ageOf(pid))
            found.append(*age);
    }
    std::sort(found.begin(), found.end());
    return found;
}

QList<qint64> pidsOf(const QList<Age> &ages)
{
    QList<qint64> pids;
    for (const Age &age : ages)
        pids.append(age.second);
    return pids;
}

} // namespace

QList<qint64> LinuxProcesses::find(const QString &executable) const
{
    return pidsOf(scan(executable));
}

QList<qint64> LinuxProcesses::findOlder(const QString &executable) const
{
    QList<Age> older = scan(executable);
    if (const auto ours = ageOf(::getpid()))
        older.removeIf([&ours](const Age &age) { return !(age < *ours); });
    return pidsOf(older);
}

bool LinuxProcesses::isRunning(qint64 pid) const
{
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0)
        return false;
    // A zombie has ended; it only waits for its parent to collect it.
    const auto stat = ProcessStat::read(pid);
    return stat && stat->state != 'Z';
}

bool LinuxProcesses::handlesTermination(qint64 pid) const
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // SigCgt: the signals the process has handlers for, as a hexadecimal mask
    // with signal n at bit n - 1.
    const QByteArray label = QByteArrayLiteral("SigCgt:");
    // Read whole: files under /proc report no size, so atEnd() holds at once.
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith(label))
            return (line.mid(label.size()).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    }
    return false;
}

bool LinuxProcesses::terminate(qint64 pid)
{
    return pid > 0 && ::kill(static_cast<pid_t>(pid), SIGTERM) == 0;
}

bool LinuxProcesses::forceTerminate(qint64 pid)
{
    return pid > 0 && ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
}
