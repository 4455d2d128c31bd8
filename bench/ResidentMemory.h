#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

// The resident memory (VmRSS) in KiB of this process, or of the process
// with this id; -1 when it cannot be read.
inline long residentKiB(qint64 pid = 0)
{
    QFile status(pid ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// What this process holds: resident memory (KiB), open descriptors, threads.
struct ProcessResources {
    qint64 rssKiB = 0;
    qsizetype fds = 0;
    int threads = 0;
};

inline ProcessResources processResources()
{
    ProcessResources resources;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 2)
                continue;
            if (fields.at(0) == "VmRSS:")
                resources.rssKiB = fields.at(1).toLongLong();
            else if (fields.at(0) == "Threads:")
                resources.threads = fields.at(1).toInt();
        }
    }
    resources.fds = QDir(QStringLiteral("/proc/self/fd"))
                        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                        .size();
    return resources;
}
