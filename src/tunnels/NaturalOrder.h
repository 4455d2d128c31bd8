#pragma once

#include <QCollator>
#include <QLocale>

// A collator for the tunnel list's natural, case-insensitive order ("Web2"
// before "web10") in the given locale. The C and POSIX locales have no
// collation rules, and a collator made for them compares code points, ignoring
// numeric mode and case; they fall back to English rules instead, which many
// minimal systems (LANG=C.UTF-8) would otherwise hit.
QCollator naturalOrderCollator(const QLocale &locale = QLocale());
