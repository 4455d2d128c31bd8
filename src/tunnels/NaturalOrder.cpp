/*
 * Builds a collator that compares digit runs as numbers and ignores case.
 */
#include "NaturalOrder.h"

QCollator naturalOrderCollator(const QLocale &locale)
{
    QCollator collator(
        locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}
