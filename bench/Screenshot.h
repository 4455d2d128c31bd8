#pragma once

#include "LauncherModel.h"
#include "Theme.h"
#include "ViewFixture.h"
#include "ViewState.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTest>

#include <cstdio>

// What the screenshot programs share: where the pictures go, the main
// window's content on one of its tabs, and the saving itself.

// The folder named by the first argument, else the working directory.
inline QDir screenshotFolder(int argc, char *argv[])
{
    return QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
}

// The main window's content over the launcher, this size, on this tab. Motion
// is reduced so that every picture shows a settled state.
inline void showContentView(ViewFixture &view, LauncherModel *launcher, QSize size, ViewState::Tabs tab)
{
    view.theme().setReduceMotion(true);
    view.load(QUrl(QStringLiteral("qrc:/qt/qml/Orvane/App/ContentView.qml")),
        { { QStringLiteral("launcher"), QVariant::fromValue(launcher) } }, size);
    view.root()->setProperty("currentTab", int(tab));
}

// Saves what the window shows once a moment has let animations and image
// loads settle, and says where it went.
inline void saveScreenshot(QQuickWindow &window, const QString &path)
{
    QTest::qWait(400);
    const bool written = window.grabWindow().save(path, "PNG", 0); // smallest file
    std::printf("%s %s\n", qPrintable(path), written ? "written" : "failed");
}
