// Prints how long the tunnel list and the log intake take at realistic and
// large sizes. Figures only; goals are judged by a person.
#include "FakePlatform.h"
#include "LauncherModel.h"
#include "NodeModel.h"
#include "TunnelListModel.h"
#include "TunnelModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <algorithm>
#include <cstdio>

namespace {

// Builds one model with 40 nodes and 5000 tunnels, then times three kinds of work on it in turn:
// listing tunnels, changing a single tunnel, and taking in log records. The steps share that
// model, so each starts from what the earlier ones left, such as the last filter. The list steps
// report the median of 51 single calls, which a few slow runs hardly shift, while the log step
// reports a rate over one long run.
constexpr int tunnelCount = 5000;
constexpr int repetitions = 51;

double medianMs(QList<qint64> nanoseconds)
{
    // The list came in by value, so sorting leaves the caller's order alone. With 51 times the
    // median is index 25, and 2500000 ns becomes 2.5 ms. The list must not be empty.
    std::sort(nanoseconds.begin(), nanoseconds.end());
    return double(nanoseconds[nanoseconds.size() / 2]) / 1e6;
}

void fill(LauncherModel &model)
{
    const char *types[] = { "tcp", "udp", "http", "https", "etcp", "xtcp" };
    NodeList nodes;
    for (int id = 1; id <= 40; ++id) {
        (*nodes.mutable_nodes())[id].set_name(QStringLiteral("Node %1").arg(id).toStdString());
        (*nodes.mutable_nodes())[id].set_host("node.example");
    }
    // The nodes go in before the tunnels, whose node ids run from 1 to 40 and so each match one of
    // them.
    model.service().nodes().merge(nodes);
    QCoreApplication::processEvents();
    for (int i = 0; i < tunnelCount; ++i) {
        Tunnel tunnel;
        tunnel.set_id(1000 + i);
        tunnel.set_node(1 + i % 40);
        // The number after web is the remainder by 97. Remainders 1 and 10 to 19 give names
        // containing web1, each 52 times among 5000, so 572 names carry the text the benchmark
        // searches for.
        tunnel.set_name(QStringLiteral("Tunnel %1 web%2").arg(i).arg(i % 97).toStdString());
        tunnel.set_type(types[i % 6]);
        tunnel.set_enabled(i % 3 != 0);
        tunnel.set_local_ip("127.0.0.1");
        tunnel.set_local_port(2000 + i % 6000);
        tunnel.set_remote(QString::number(30000 + i).toStdString());
        tunnel.set_note(i % 5 == 0 ? "backup" : "");
        model.tunnelStore().appendTunnel(tunnel);
    }
}

void benchDisplayedTunnels(LauncherModel &model)
{
    model.tunnels().setTunnelFilter(QStringLiteral("web1"));
    // One call is made before the clock runs, so work needed only on the first call after the
    // filter change stays out of the times.
    qsizetype shown = model.tunnels().displayedTunnels().size();
    QList<qint64> times;
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer timer;
        timer.start();
        shown = model.tunnels().displayedTunnels().size();
        times.append(timer.nsecsElapsed());
    }
    std::printf("displayedTunnels, %d tunnels, query \"web1\" (%lld shown): median %.3f ms (goal < 5 ms)\n",
        tunnelCount, qint64(shown), medianMs(times));
    model.tunnels().setTunnelFilter(QString());
    times.clear();
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer timer;
        timer.start();
        shown = model.tunnels().displayedTunnels().size();
        times.append(timer.nsecsElapsed());
    }
    std::printf("displayedTunnels, %d tunnels, no query (%lld shown): median %.3f ms\n", tunnelCount,
        qint64(shown), medianMs(times));
}

void benchListModelUpdate(LauncherModel &model)
{
    TunnelListModel &list = model.tunnels();
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    QSignalSpy moved(&list, &QAbstractItemModel::rowsMoved);
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
    TunnelModel *tunnel = model.tunnelStore().tunnels().at(tunnelCount / 2);
    QList<qint64> times;
    for (int i = 0; i < repetitions; ++i) {
        // Copying and editing the message stay outside the clock. Each pass sends a different
        // state from the pass before (0, 1, 2, 0 and so on). No events are processed in between,
        // so times and signal counts cover only what happens before setProto returns.
        Tunnel proto = tunnel->proto();
        proto.set_state(Tunnel::State(i % 3));
        QElapsedTimer timer;
        timer.start();
        tunnel->setProto(proto);
        times.append(timer.nsecsElapsed());
    }
    std::printf("list model after one tunnel's state changes, %d rows: median %.3f ms (goal < 1 ms); "
                "%lld dataChanged, %lld moved/inserted/removed, %lld resets for %d changes\n",
        list.rowCount(), medianMs(times), qint64(changed.count()),
        qint64(moved.count() + inserted.count() + removed.count()), qint64(reset.count()), repetitions);

    times.clear();
    moved.clear();
    for (int i = 0; i < repetitions; ++i) {
        Tunnel proto = tunnel->proto();
        // These names sort on either side of the ones starting with Tunnel, so under an order by
        // name each pass would carry the row to the opposite end. Pass 0 uses Zzz last.
        proto.set_name(i % 2 ? "Aaa first" : "Zzz last");
        QElapsedTimer timer;
        timer.start();
        tunnel->setProto(proto);
        times.append(timer.nsecsElapsed());
    }
    std::printf(
        "list model after one tunnel is renamed and moves, %d rows: median %.3f ms, %lld moves for %d "
        "changes\n",
        list.rowCount(), medianMs(times), qint64(moved.count()), repetitions);
}

void benchAppendLog(LauncherModel &model)
{
    constexpr int records = 200000;
    Log frpc;
    frpc.set_category(Log::Frpc);
    frpc.set_source("t1");
    frpc.set_data("2024/01/02 03:04:05 [I] [service.go:123] login to server success");
    Log service;
    service.set_category(Log::Service);
    service.set_source("service");
    service.set_data("Tunnel started");
    service.set_time(1714571109);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < records; ++i) {
        model.logs().appendLog(i % 2 ? frpc : service);
        // Deliver the bookkeeping step as the event loop would between messages.
        if (i % 64 == 63)
            QCoreApplication::processEvents();
    }
    // 200000 is 3125 times 64, so the loop's last pass has already processed events. This call
    // picks up what that round left and keeps its cost inside the measured time.
    QCoreApplication::processEvents();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("appendLog with bookkeeping: %.0f records/s (goal >= 200000); %zu kept\n", records / seconds,
        model.logs().records().size());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    FakePlatform platform;
    LauncherModel model(platform.platform());
    fill(model);
    benchDisplayedTunnels(model);
    benchListModelUpdate(model);
    benchAppendLog(model);
    return 0;
}
