// Pictures of the log tab for review: the launcher's content with demo logs
// (markup-like text and sources, lines with CRLF inside) on the log tab, a link hovered, the find bar open,
// and a selection made with the mouse. Shows the window on the display it is given and saves what it draws
// after each step: shots_logview DIR (under xvfb-run).

#include "LauncherForViews.h"
#include "LogTextItem.h"
#include "Screenshot.h"
#include "Theme.h"
#include "ViewFixture.h"

#include <QApplication>
#include <QDir>
#include <QQuickItem>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdio>

namespace {

Log line(Log::Category category, Log::Level level, const std::string &source, const std::string &data)
{
    Log log;
    log.set_category(category);
    log.set_level(level);
    log.set_time(1765630000);
    log.set_source(source);
    log.set_data(data);
    return log;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QDir out = screenshotFolder(argc, argv);
    LauncherForViews launcher;
    LogStore &logs = launcher.model()->logs();
    logs.appendLog(line(Log::Service, Log::Info, "Service", "velmux-service 1.4.2 started"));
    logs.appendLog(line(Log::Service, Log::Info, "Service", "Listening on the launcher socket"));
    logs.appendLog(line(Log::Service, Log::Warn, "Service", "Node list is 3 days old, reloading"));
    for (int i = 0; i < 12; ++i) {
        logs.appendLog(line(Log::Frpc, Log::Info, "minecraft",
            "2026/12/13 17:0" + std::to_string(i % 10) + ":1" + std::to_string(i % 10)
                + " [I] [proxy.go:204] [minecraft] get a user connection [127.0.0.1:"
                + std::to_string(40100 + i) + "]"));
    }
    logs.appendLog(line(Log::Frpc, Log::Info, "web",
        "2026/12/13 17:10:02 [I] [control.go:181] [web] start proxy success, visit "
        ">>https://web.orvanefrp.example:8443<<"));
    logs.appendLog(line(Log::Frpc, Log::Info, "web",
        "2026/12/13 17:10:02 [I] [control.go:182] [web] connect address "
        ">>cn-sh-1.orvanefrp.example:23456<<"));
    logs.appendLog(line(Log::Frpc, Log::Error, "ssh",
        "2026/12/13 17:10:09 [E] [control.go:160] [ssh] start error: port already used"));
    logs.appendLog(line(
        Log::Service, Log::Fatal, "Service", "Literal markup stays text: <b>bold</b> &amp; <img src=x>"));
    logs.appendLog(
        line(Log::Service, Log::Warn, "<a href=x>frpc</a>", "CRLF inside:\r\nsecond line\r\nthird line"));
    logs.appendLog(line(Log::Frpc, Log::Debug, "web", "2026/12/13 17:10:11 [D] [service.go:91] heartbeat"));

    ViewFixture view;
    view.theme().setDark(true);
    showContentView(view, launcher.model(), QSize(1000, 640), ViewState::Log);
    view.window().setPosition(40, 40);
    saveScreenshot(view.window(), out.filePath(QStringLiteral("logtab.png")));

    auto *text = qobject_cast<LogTextItem *>(view.item(QStringLiteral("logText")));
    QTextDocument *document = text->document();
    const int at = document->find(QStringLiteral("https://web")).selectionStart();
    const QRectF rect = text->positionToRectangle(at + 6);
    QTest::mouseMove(&view.window(), text->mapToScene(rect.center()).toPoint());
    QTest::qWait(1200);
    saveScreenshot(view.window(), out.filePath(QStringLiteral("logtab-link-hovered.png")));

    // Shortcuts go to the active window only.
    view.window().requestActivate();
    if (!QTest::qWaitForWindowActive(&view.window()))
        std::fprintf(stderr, "The window did not become active (is a window manager running?)\n");
    QTest::keyClick(&view.window(), Qt::Key_F, Qt::ControlModifier);
    for (const char key : { 'w', 'e', 'b' })
        QTest::keyClick(&view.window(), key);
    QTest::keyClick(&view.window(), Qt::Key_Return);
    saveScreenshot(view.window(), out.filePath(QStringLiteral("logtab-find.png")));

    // A drag over three of the lines in view.
    QTest::keyClick(&view.window(), Qt::Key_Escape);
    // The text moves up into the find bar's place.
    QTest::qWait(400);
    // The times repeat in the demo logs: the end is looked for after the start.
    const int start = document->find(QStringLiteral("17:07:17")).selectionStart() + 9;
    const int end = document->find(QStringLiteral("17:00:10"), start).selectionStart() + 4;
    const auto pointAt = [&](int position) {
        return text->mapToScene(text->positionToRectangle(position).center()).toPoint();
    };
    const QPoint from = pointAt(start);
    const QPoint to = pointAt(end);
    QTest::mouseMove(&view.window(), from);
    QTest::mousePress(&view.window(), Qt::LeftButton, {}, from, 50);
    QTest::mouseMove(&view.window(), (from + to) / 2, 50);
    QTest::mouseMove(&view.window(), to, 50);
    QTest::mouseRelease(&view.window(), Qt::LeftButton, {}, to, 50);
    saveScreenshot(view.window(), out.filePath(QStringLiteral("logtab-selection.png")));
    return 0;
}
