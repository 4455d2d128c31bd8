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
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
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
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;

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
        const qint64 clickedAt = QDateTime::currentMSecsSinceEpoch();
        QElapsedTimer clock;
        clock.start();
        QQuickWindow *window = windows.open(QString());
        if (!window) {
            std::fprintf(stderr, "the window did not open\n");
            return 1;
        }
        QObject *view = window->findChild<QObject *>(QStringLiteral("webView"));
        if (!waitFor([view] {
                return view->property("loadProgress").toInt() == 100 && !view->property("loading").toBool();
            })) {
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
        // The renderer's own record of its first contentful paint, on the
        // same wall clock as the click.
        QMetaObject::invokeMethod(view, "runJavaScript",
            Q_ARG(QString,
                QStringLiteral(
                    "var p = performance.getEntriesByName('first-contentful-paint')[0];"
                    "document.title = 'fcp:' + (p ? performance.timeOrigin + p.startTime : -1);")));
        waitFor([view] { return view->property("title").toString().startsWith(QLatin1String("fcp:")); });
        const double paintedAt = view->property("title").toString().mid(4).toDouble();
        const double paintMs = paintedAt > 0 ? paintedAt - clickedAt : -1;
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
