#include "ProcessStat.h"

#include <QFile>

std::optional<ProcessStat> ProcessStat::read(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray stat = file.readAll();
    // The command name may contain spaces and parentheses; the fields follow
    // the last ')': state is field 3, user and kernel time fields 14 and 15,
    // the start time field 22, the end of the environment field 51 (0 until
    // exec has set it, and for a zombie).
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() <= 19 || fields.first().isEmpty())
        return std::nullopt;
    const char state = fields.first().at(0);
    const bool loadingProgram = state != 'Z' && fields.size() > 48 && fields.at(48).trimmed() == "0";
    const qulonglong cpuTicks = fields.at(11).toULongLong() + fields.at(12).toULongLong();
    return ProcessStat { state, fields.at(19).toULongLong(), cpuTicks, loadingProgram };
}
