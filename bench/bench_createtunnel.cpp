// The create-tunnel window against a real service core and its provider site:
// time from the create button to the page's first paint, and the resident
// memory of the launcher and its web engine processes before the first
// window, with a window open and after it closed. Run under xvfb-run with
// QT_QPA_PLATFORM=xcb.
//
//   bench_createtunnel [rounds]
#include "CreateTunnelWindows.h"
#include "ModelServiceFixture.h"
#include "ProviderSiteEndpoint.h"
#include "ResidentMemory.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaMethod>
#include <QQmlEngine>
#include <QTimer>

#include <cstdio>

namespace {

const QString providerDomain = QStringLiteral("orvanefrp.localhost");

// The resident memory of every process below this one (the web engine's
// zygote, renderer, GPU and utility processes), in KiB.
long descendantsResidentKiB()
{
    QHash<qint64, qint64> parentOf;
    QHash<qint64, long> resident;
    const QStringList pids
        = QDir(QStringLiteral("/proc")).entryList({ QStringLiteral("[0-9]*") }, QDir::Dirs);
    for (const QString &pid : pids) {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("PPid:"))
                parentOf.insert(pid.toLongLong(), line.mid(5).trimmed().toLongLong());
            else if (line.startsWith("VmRSS:"))
                resident.insert(pid.toLongLong(), line.mid(6).trimmed().split(' ').first().toLong());
        }
    }
    const qint64 self = QCoreApplication::applicationPid();
    long total = 0;
    for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
        for (qint64 up = it.value(); up > 1; up = parentOf.value(up, 0)) {
            if (up == self) {
                total += resident.value(it.key());
                break;
            }
        }
    }
    return total;
}

// Watches a web view for the end of a successful load.
class LoadWatch : public QObject {
    Q_OBJECT

public:
    explicit LoadWatch(QObject *view)
        : m_view(view)
    {
        const QMetaObject *type = view->metaObject();
        const QMetaMethod changed
            = type->method(type->indexOfSignal("loadingChanged(QWebEngineLoadingInfo)"));
        const QMetaMethod check = metaObject()->method(metaObject()->indexOfSlot("check()"));
        QObject::connect(view, changed, this, check);
        // The progress may reach 100 only after the load reports its end.
        QObject::connect(
            view, type->property(type->indexOfProperty("loadProgress")).notifySignal(), this, check);
    }
    bool finished = false;

public Q_SLOTS:
    void check()
    {
        finished = !m_view->property("loading").toBool() && m_view->property("loadProgress").toInt() == 100;
    }

private:
    QObject *m_view;
};

// Runs the event loop until done() holds, looking every millisecond.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void printMemory(const char *when)
{
    const long launcher = residentKiB();
    const long engine = descendantsResidentKiB();
    std::printf("%-30s launcher %7.1f MiB  web processes %7.1f MiB  together %7.1f MiB\n", when,
        launcher / 1024.0, engine / 1024.0, (launcher + engine) / 1024.0);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 1;

    ModelServiceFixture fixture;
    ServiceOptions options = fixture.options();
    options.providerDomain = providerDomain;
    options.providerHost = QStringLiteral("www.") + providerDomain;
    options.providerDocsHost = QStringLiteral("docs.") + providerDomain;
    if (!fixture.startService(options)) {
        std::fprintf(stderr, "the service did not start\n");
        return 1;
    }
    const QString endpointFile = ProviderSiteEndpoint::pathIn(options.container);
    const std::optional<ProviderSiteEndpoint> endpoint = ProviderSiteEndpoint::read(endpointFile);
    if (!endpoint) {
        std::fprintf(stderr, "the service published no provider site\n");
        return 1;
    }
    fixture.platform.bundleInfo.providerDomain = providerDomain;
    fixture.platform.bundleInfo.providerHost
        = options.providerHost + QLatin1Char(':') + QString::number(endpoint->port);
    fixture.startModel();
    if (!fixture.waitConnected() || !fixture.service.login(*fixture.model->commands().rpc())) {
        std::fprintf(stderr, "the launcher did not connect\n");
        return 1;
    }

    QQmlEngine engine;
    CreateTunnelWindows windows(*fixture.model, fixture.platform.alerts, engine, endpointFile);
    printMemory("before the first window");

    std::printf("\n%-6s %14s %18s %18s\n", "round", "page loaded", "first paint (FCP)", "window frame");
    for (int round = 1; round <= rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        QQuickWindow *window = windows.open(QString());
        if (!window) {
            std::fprintf(stderr, "the window did not open\n");
            return 1;
        }
        QObject *view = window->findChild<QObject *>(QStringLiteral("webView"));
        // The view's own signal, so a finished load is never confused with
        // the state of a view that has not started yet.
        LoadWatch load(view);
        if (!waitFor([&] { return load.finished; })) {
            std::fprintf(stderr, "the page did not load\n");
            return 1;
        }
        const double loadedMs = clock.nsecsElapsed() / 1e6;
        // The first frame of the window after the page loaded: the page as
        // the user sees it.
        bool swapped = false;
        const QMetaObject::Connection frame
            = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { swapped = true; });
        window->update();
        waitFor([&] { return swapped; }, 10000);
        QObject::disconnect(frame);
        const double frameMs = clock.nsecsElapsed() / 1e6;
        // The renderer's record of its first contentful paint, as an age:
        // how long before the answer it happened.
        QMetaObject::invokeMethod(view, "runJavaScript",
            Q_ARG(QString,
                QStringLiteral("var p = performance.getEntriesByName('first-contentful-paint')[0];"
                               "document.title = 'fcp:' + (p ? performance.now() - p.startTime : -1);")));
        waitFor([view] { return view->property("title").toString().startsWith(QLatin1String("fcp:")); });
        const double paintAge = view->property("title").toString().mid(4).toDouble();
        const double paintMs = paintAge >= 0 ? clock.nsecsElapsed() / 1e6 - paintAge : -1;
        std::printf("%-6d %11.1f ms %15.1f ms %15.1f ms\n", round, loadedMs, paintMs, frameMs);

        if (round == 1) {
            settle(2000);
            printMemory("\nwith the window open");
        }
        window->close();
        waitFor([&] { return !windows.window(QString()); });
        if (round == 1) {
            settle(3000);
            printMemory("after closing it");
            std::printf("\n");
        }
    }
    settle(3000);
    printMemory("\nafter the last round");
    return 0;
}

#include "bench_createtunnel.moc"
