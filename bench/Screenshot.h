#pragma once

#include <QQuickWindow>
#include <QString>
#include <QTest>

#include <cstdio>

// Saves what the window shows once a moment has let animations and image
// loads settle, and says where it went.
inline void saveScreenshot(QQuickWindow &window, const QString &path)
{
    QTest::qWait(400);
    const bool written = window.grabWindow().save(path, "PNG", 0); // smallest file
    std::printf("%s %s\n", qPrintable(path), written ? "written" : "failed");
}
