// The log tab under a firehose: a service core on its own thread sends
// 20,000 log lines per second for 10 s over its socket to a connected
// launcher model, whose main window shows the log tab. Prints the main
// thread's work per frame and the frame intervals (median, p99, max), the
// share of the 10 s the main thread spent working (its CPU time, which
// unlike the intervals holds on a loaded machine), the lines the text showed
// per second, the resident memory at 0, 5 and 10 s, and whether any line
// below the 4096 bound went missing; once following the newest line and
// once with a reader scrolled up. Run it under a display (xvfb-run); asserts
// nothing.

#include "LogTextItem.h"
#include "ModelServiceFixture.h"
#include "ResidentMemory.h"
#include "ServiceOnItsThread.h"
#include "Theme.h"
#include "ViewFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

constexpr int linesPerSecond = 20000;
constexpr int seconds = 10;

Log frpcLine(int serial)
{
    Log line;
    line.set_category(Log::Frpc);
    line.set_level(Log::Info);
    line.set_source(serial % 3 == 0 ? "minecraft" : "web");
    line.set_data("2024/01/02 03:04:05 [I] [proxy.go:204] get a user connection >>127.0.0.1<< line "
        + std::to_string(serial));
    return line;
}

int serialOf(const QString &line)
{
    static const QRegularExpression serial(QStringLiteral("line (\\d+)$"));
    const QRegularExpressionMatch match = serial.match(line);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// CPU time of the calling thread: what the main thread spends, however
// loaded the machine is.
double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(double(values.size()) * p))];
}

void firehose(bool readerScrolledUp)
{
    ModelServiceFixture fixture;
    ServiceOnItsThread service(fixture);
    if (!service.started() || (fixture.startModel(), !fixture.waitConnected())) {
        std::puts("log view firehose: no connection");
        return;
    }
    LauncherModel &model = *fixture.model;

    auto viewFixture = std::make_unique<ViewFixture>();
    ViewFixture &view = *viewFixture;
    view.theme().setReduceMotion(true);
    view.load(QUrl(QStringLiteral("qrc:/qt/qml/Orvane/App/ContentView.qml")),
        { { QStringLiteral("launcher"), QVariant::fromValue(&model) } }, QSize(1100, 720));
    view.root()->setProperty("currentTab", int(ViewState::Log));
    QQuickItem *area = view.item(QStringLiteral("logArea"));
    QTextDocument *document = qobject_cast<LogTextItem *>(view.item(QStringLiteral("logText")))->document();
    QObject *scrollPosition = view.root()->property("logScrollPosition").value<QObject *>();

    // The service sends on its own thread, paced every 10 ms.
    QElapsedTimer clock;
    int sent = 0;
    const int total = linesPerSecond * seconds;
    std::unique_ptr<QTimer> pace;
    auto startPace = [&] {
        pace = std::make_unique<QTimer>();
        QObject::connect(pace.get(), &QTimer::timeout, service.context(), [&] {
            const int due = std::min(total, int(clock.elapsed() * linesPerSecond / 1000));
            for (; sent < due; ++sent)
                fixture.control().push(frpcLine(sent));
        });
        pace->start(10);
    };

    // Per frame: the wall time since the one before, and the main thread's
    // CPU time in it (applying the lines, laying out, drawing) — the work a
    // frame costs, which the pacing of the ticks and other processes on a
    // loaded machine do not change.
    std::vector<double> intervals;
    std::vector<double> frameWork;
    qint64 lastFrame = -1;
    double lastFrameCpu = 0;
    QObject::connect(&view.window(), &QQuickWindow::frameSwapped, &view.window(), [&] {
        const qint64 now = clock.nsecsElapsed();
        const double cpu = threadSeconds();
        if (lastFrame >= 0 && now < qint64(seconds) * 1000000000) {
            intervals.push_back(double(now - lastFrame) / 1e6);
            frameWork.push_back((cpu - lastFrameCpu) * 1e3);
        }
        lastFrame = now;
        lastFrameCpu = cpu;
    });
    // The newest line the text shows, looked at every frame.
    int shownSerial = -1;
    qint64 shownCount = 0;
    QObject::connect(&view.window(), &QQuickWindow::afterAnimating, &view.window(), [&] {
        const int serial = serialOf(document->lastBlock().text());
        if (serial > shownSerial) {
            shownCount += serial - std::max(shownSerial, -1);
            shownSerial = serial;
        }
    });
    // Something to draw every frame, so the intervals show how long the
    // main thread keeps the next frame waiting.
    QTimer tick;
    tick.start(16);
    QObject::connect(&tick, &QTimer::timeout, &view.window(), [&] { view.window().update(); });

    double memory[3] = { residentKiB() / 1024.0, 0, 0 };
    double busy = -threadSeconds();
    clock.start();
    QMetaObject::invokeMethod(service.context(), startPace);
    bool scrolled = false;
    // Waits for events between them like the launcher's own loop: a loop that
    // polls would count its polling as the main thread's work.
    while (clock.elapsed() < qint64(seconds) * 1000 + 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // Once the text is full, so the reader is surely off the bottom; again
        // if the view was just then putting a reader at the bottom back there.
        if (readerScrolledUp && !scrolled && document->blockCount() >= 4096) {
            area->setProperty("contentY", 2000);
            scrolled = scrollPosition->property("offset").isValid();
        }
        if (memory[1] == 0 && clock.elapsed() >= 5000)
            memory[1] = residentKiB() / 1024.0;
        if (memory[2] == 0 && clock.elapsed() >= 10000) {
            memory[2] = residentKiB() / 1024.0;
            busy += threadSeconds();
        }
    }
    QMetaObject::invokeMethod(
        service.context(), [&] { pace.reset(); }, Qt::BlockingQueuedConnection);
    // Let the last lines arrive.
    QElapsedTimer settle;
    settle.start();
    while (serialOf(document->lastBlock().text()) < total - 1 && settle.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();

    const QStringList lines = document->toPlainText().split(u'\n');
    int lost = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const int gap = serialOf(lines[i]) - serialOf(lines[i - 1]);
        lost += gap > 1 ? gap - 1 : (gap < 1 ? 1 : 0);
    }
    std::printf("log view firehose, %s (%d lines/s for %d s, %lld frames): main thread work per frame median "
                "%.1f ms, p99 %.1f ms, max %.1f ms; frame interval median %.1f ms, "
                "p99 %.1f ms, max %.1f ms; main thread busy %.0f %%; lines shown %.0f/s; resident memory "
                "%.0f / %.0f / %.0f MiB at 0 / 5 / "
                "10 s; text holds %lld lines, last serial %d of %d, %d missing between them; reader offset "
                "%s (goal: frame p99 < 16 ms, none missing, memory flat after the bound)\n",
        readerScrolledUp ? "reader scrolled up" : "following the newest line", linesPerSecond, seconds,
        static_cast<long long>(intervals.size()) + 1, percentile(frameWork, 0.5), percentile(frameWork, 0.99),
        percentile(frameWork, 1.0), percentile(intervals, 0.5), percentile(intervals, 0.99),
        percentile(intervals, 1.0), 100 * busy / seconds, double(shownCount) / seconds, memory[0], memory[1],
        memory[2], static_cast<long long>(lines.size()), serialOf(lines.last()), total - 1, lost,
        qPrintable(scrollPosition->property("offset").toString()));

    viewFixture.reset();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    firehose(false);
    firehose(true);
    return 0;
}
