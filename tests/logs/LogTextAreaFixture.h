#pragma once

#include "LogLines.h"
#include "LogReadingPosition.h"
#include "LogStore.h"
#include "LogTextItem.h"
#include "LogTextView.h"
#include "PasteboardLogActions.h"
#include "SystemPasteboard.h"
#include "ViewFixture.h"

#include <QCoreApplication>
#include <QTest>

// A log store shown by the log text area, 600 × 200, in a window that draws;
// copy links copy to the desktop's clipboard, as in the launcher.
// Members go in reverse: the window before the store it shows.
struct LogTextAreaFixture {
    LogStore logs;
    LogReadingPosition position;
    SystemPasteboard pasteboard;
    PasteboardLogActions actions { &pasteboard };
    ViewFixture view;
    LogTextItem *text = nullptr;
    QQuickItem *area = nullptr;
    LogTextView *textView = nullptr;

    // A failure shows in QTest::currentTestFailed().
    void load()
    {
        QQuickItem *root = view.load(QUrl(QStringLiteral("qrc:/qt/qml/Orvane/LogViews/LogTextArea.qml")),
            { { QStringLiteral("logs"), QVariant::fromValue(&logs) },
                { QStringLiteral("readingPosition"), QVariant::fromValue(&position) },
                { QStringLiteral("actions"), QVariant::fromValue<LogActions *>(&actions) } },
            QSize(600, 200));
        QVERIFY(root);
        text = qobject_cast<LogTextItem *>(view.item(QStringLiteral("logText")));
        area = view.item(QStringLiteral("logArea"));
        textView = root->findChild<LogTextView *>();
        QVERIFY(text && area && textView);
    }

    // The store counts and trims in steps of their own, the view updates (at
    // most once a frame: here at once) and then scrolls in steps of its own.
    void settle()
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            textView->update();
        }
    }

    void append(const QString &data, const QString &source = QStringLiteral("Service"))
    {
        logs.appendLog(serviceLog(data, source));
    }
};
