#include "NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

QString NumberFormat::fixed(double value, int decimals)
{
    decimals = std::max(decimals, 0);
    // Sign, every integer digit of the largest double, the point, the decimals.
    std::string text(std::numeric_limits<double>::max_exponent10 + 3 + decimals, '\0');
    const auto written
        = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
    return QString::fromLatin1(text.data(), written.ptr - text.data());
}
