#pragma once

// The start-up probe both sides of bench_startup print, and the baseline
// windows the launcher is compared with.
#include "ResidentMemory.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

// Prints "frame" at the first frame and "rss <KiB>" two seconds later, then quits.
inline void reportOnFirstFrame(QQuickWindow *window)
{
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] {
            std::printf("frame\n");
            std::fflush(stdout);
            // For profiling the way to the first frame alone (callgrind).
            if (qEnvironmentVariableIsSet("BENCH_STARTUP_EXIT_AT_FRAME"))
                _exit(0);
            QTimer::singleShot(2000, [] {
                std::printf("rss %ld\n", residentKiB());
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        },
        Qt::SingleShotConnection);
}

constexpr int notABaseline = -1;

// Shows the baseline window of the mode, "bare" (an empty Qt Quick window)
// or "controls" (a Qt Quick Controls window with one line of Chinese), until
// the probe quits; notABaseline for any other mode.
inline int runBaselineWindow(const QString &mode, QApplication &app)
{
    QByteArray window;
    if (mode == QLatin1String("bare"))
        window = "import QtQuick\nWindow { width: 744; height: 500; visible: true }";
    else if (mode == QLatin1String("controls"))
        window = "import QtQuick\nimport QtQuick.Controls.Fusion\n"
                 "ApplicationWindow { width: 744; height: 500; visible: true\n"
                 "    Label { anchors.centerIn: parent; text: \"设置\" } }";
    else
        return notABaseline;
    // Made only for a baseline: the launcher's side must not pay for an
    // engine it does not use.
    QQmlApplicationEngine engine;
    engine.loadData(window);
    reportOnFirstFrame(qobject_cast<QQuickWindow *>(engine.rootObjects().first()));
    return app.exec();
}
