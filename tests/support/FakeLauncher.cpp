/*
 * Writes the fake's properties by name; an undeclared name fails the test.
 */
#include "FakeLauncher.h"

#include <QTest>

void FakeLauncher::set(const char *name, const QVariant &value)
{
    QVERIFY2(setProperty(name, value), name);
}
