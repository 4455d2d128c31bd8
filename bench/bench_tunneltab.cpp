// The tunnel tab with many tunnels, drawn by the software renderer in an
// offscreen window as wide as the main window's page (three columns):
//   - time from a keystroke in the search box to the next frame (median and
//     p99 over 200 keystrokes that keep changing which tunnels show);
//   - time from a change of the sort field to the next frame;
//   - frame times while the grid scrolls from top to bottom, then the same
//     while the enabled tunnels' local services are tried (LocalTargetProbe
//     with the product's limits; nobody listens on those ports);
//   - resident memory with 50 tunnels, then with 5,000.
// Goals: keystroke p99 < 16 ms, scroll p99 < 16 ms, growth < 30 MiB.
#include "LauncherForViews.h"
#include "LocalTargetProbe.h"
#include "NodeModel.h"
#include "ResidentMemory.h"
#include "TunnelModel.h"
#include "ViewFixture.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int pageWidth = 836; // 1016 less the sidebar: 20 + 3 · 272
constexpr int pageHeight = 680;

// Runs the action, then the event loop until the window has drawn a frame:
// the time from the start of the action to that frame, in milliseconds, or
// -1 when no frame came within a second. A frame drawn while the action runs
// counts (delivering a key runs the event loop, which may draw the frame
// then); waiting only afterwards would take the next one, the cursor's blink.
// The action's own time goes to `handling` when given.
template<class Action> double toNextFrame(QQuickWindow &window, Action action, double *handling = nullptr)
{
    QEventLoop loop;
    QElapsedTimer timer;
    double elapsed = -1;
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
        if (elapsed < 0)
            elapsed = double(timer.nsecsElapsed()) / 1e6;
        loop.quit();
    });
    timer.start();
    action();
    if (handling)
        *handling = double(timer.nsecsElapsed()) / 1e6;
    if (elapsed < 0) {
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QObject::disconnect(connection);
    return elapsed;
}

void settle(QQuickWindow &window)
{
    toNextFrame(window, [&] { window.update(); });
    QTest::qWait(200);
}

void printFigures(const char *what, QList<double> times, const char *goal)
{
    const qsizetype missed = times.removeAll(-1.0);
    std::sort(times.begin(), times.end());
    if (times.isEmpty()) {
        std::printf("%-34s no frames\n", what);
        return;
    }
    const double median = times[times.size() / 2];
    const double p99 = times[std::min(times.size() - 1, qsizetype(double(times.size()) * 0.99))];
    std::printf("%-34s median %6.2f ms  p99 %6.2f ms  max %6.2f ms  (%lld frames, %lld without a frame)%s\n",
        what, median, p99, times.last(), qlonglong(times.size()), qlonglong(missed), goal);
}

void addTunnels(LauncherModel &model, int from, int to)
{
    static const char *const types[] = { "tcp", "udp", "http", "https", "xtcp" };
    for (int id = from; id < to; ++id) {
        Tunnel tunnel;
        tunnel.set_id(id);
        tunnel.set_name(QStringLiteral("tunnel-%1").arg(id).toStdString());
        tunnel.set_type(types[id % 5]);
        tunnel.set_node(1 + id % 5);
        tunnel.set_enabled(id % 3 == 0);
        tunnel.set_local_ip("127.0.0.1");
        tunnel.set_local_port(1000 + id % 60000);
        tunnel.set_remote(QString::number(20000 + id).toStdString());
        model.tunnelStore().appendTunnel(tunnel);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);

    LauncherForViews launcher;
    LauncherModel &model = *launcher.model();
    NodeList nodes;
    for (int id = 1; id <= 5; ++id) {
        Node node;
        node.set_id(id);
        node.set_name(QStringLiteral("节点 %1").arg(id).toStdString());
        node.set_host("node.example");
        (*nodes.mutable_nodes())[id] = node;
    }
    model.service().nodes().merge(nodes);
    QCoreApplication::processEvents();

    ViewFixture view;
    addTunnels(model, 1, 51);
    QQuickItem *tab = view.load(QUrl(QStringLiteral("qrc:/qt/qml/Orvane/TunnelViews/TunnelTab.qml")),
        { { QStringLiteral("tunnels"), QVariant::fromValue(&model.tunnels()) },
            { QStringLiteral("actions"), QVariant::fromValue(&model.tunnelActions()) } },
        QSize(pageWidth, pageHeight));
    if (!tab)
        return 1;
    QQuickWindow &window = view.window();
    settle(window);
    const long rss50 = residentKiB();

    QElapsedTimer timer;
    timer.start();
    addTunnels(model, 51, 5001);
    std::printf("%-34s %6.1f ms\n", "adding 4,950 tunnels to 50", double(timer.nsecsElapsed()) / 1e6);
    settle(window);
    const long rss5000 = residentKiB();
    std::printf(
        "resident memory: 50 tunnels %ld KiB, 5,000 tunnels %ld KiB, growth %.1f MiB (goal < 30 MiB)\n",
        rss50, rss5000, double(rss5000 - rss50) / 1024);

    // Keystrokes: "tunnel-12" typed and erased again and again, so each key
    // changes which tunnels show.
    QQuickItem *field = view.item(QStringLiteral("searchField"));
    field->forceActiveFocus();
    const QString word = QStringLiteral("tunnel-12");
    QList<double> keystrokes;
    QList<double> handling; // the key's own handling: list model and grid changes
    int typed = 0;
    for (int i = 0; i < 200; ++i) {
        const bool erase = (i / word.size()) % 2 == 1;
        double handled = 0;
        keystrokes.append(toNextFrame(
            window,
            [&] {
                if (erase) {
                    QTest::keyClick(&window, Qt::Key_Backspace);
                    --typed;
                } else {
                    QTest::keyClick(&window, word.at(typed).toLatin1());
                    ++typed;
                }
            },
            &handled));
        handling.append(handled);
    }
    printFigures("keystroke to frame", keystrokes, "  (goal: p99 < 16 ms)");
    printFigures("  of which the key's handling", handling, "");
    model.tunnels().setTunnelFilter(QString());
    settle(window);

    QList<double> sorts;
    const TunnelSortField fields[]
        = { TunnelSortField::Id, TunnelSortField::Node, TunnelSortField::Type, TunnelSortField::Name };
    for (int round = 0; round < 5; ++round) {
        for (const TunnelSortField field : fields) {
            // Name and id order are the same here: ask for a frame, or a
            // change that moves nothing would wait for an unrelated one.
            sorts.append(toNextFrame(window, [&] {
                model.tunnels().setTunnelSortField(field);
                window.update();
            }));
            settle(window);
        }
    }
    printFigures("sort change to frame", sorts, "");

    QQuickItem *grid = view.item(QStringLiteral("grid"));
    const qreal bottom = grid->property("contentHeight").toReal() - grid->height();
    QList<double> scrolling;
    for (qreal y = 0; y <= bottom; y += 120) {
        scrolling.append(toNextFrame(window, [&] { grid->setProperty("contentY", y); }));
    }
    printFigures("scrolling, per frame (120 px)", scrolling, "  (goal: p99 < 16 ms)");

    LocalTargetProbe &probe = model.localTargets();
    int tried = 0;
    int refused = 0;
    QObject::connect(&probe, &LocalTargetProbe::tryFinished, [&](TunnelModel *, bool answered) {
        ++tried;
        refused += answered ? 0 : 1;
    });
    int toTry = 0;
    for (const TunnelModel *tunnel : model.tunnelStore().tunnels())
        toTry += LocalTargetProbe::targetOf(tunnel->proto()) ? 1 : 0;
    grid->setProperty("contentY", 0);
    settle(window);
    timer.restart();
    probe.setActive(true);
    QList<double> probing;
    for (int pass = 0; pass < 3; ++pass) {
        // Back to the top between passes, unmeasured: a jump over the whole
        // list builds every visible card anew, which is no scrolling.
        if (pass > 0) {
            grid->setProperty("contentY", 0);
            settle(window);
        }
        for (qreal y = 120; y <= bottom; y += 120)
            probing.append(toNextFrame(window, [&] { grid->setProperty("contentY", y); }));
    }
    printFigures("scrolling while trying (3 passes)", probing, "");
    std::printf("local services tried meanwhile: %d tries for %d tunnels in %.0f ms, %d refused\n", tried,
        toTry, double(timer.nsecsElapsed()) / 1e6, refused);
    return 0;
}
