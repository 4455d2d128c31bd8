/*
 * Divides by 1024 until the value drops below that or the unit is T, then shows about three
 * digits.
 */
#include "FormatTraffic.h"

#include <array>

QString formatTraffic(qint64 bytes)
{
    if (bytes <= 0)
        return QStringLiteral("0 B");
    constexpr std::array<char, 5> units { 'B', 'K', 'M', 'G', 'T' };
    double x = double(bytes);
    std::size_t unit = 0;
    while (x >= 1024 && unit < units.size() - 1) {
        x /= 1024;
        ++unit;
    }
    // 1536 bytes give 1.5, printed as "1.50" and trimmed to "1.5 K".
    const int decimals = x >= 100 ? 0 : x >= 10 ? 1 : 2;
    // QString::number is locale-independent: always '.' and no grouping.
    QString text = QString::number(x, 'f', decimals);
    // Without a point the zeros count: "100" must stay whole.
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text + u' ' + QLatin1Char(units[unit]);
}
