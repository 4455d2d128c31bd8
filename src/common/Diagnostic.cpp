#include "Diagnostic.h"

#include <cstdio>

void diagnostic(const QString &line)
{
    // One call, so lines written from several threads do not interleave.
    std::fputs(qUtf8Printable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}
