// What the service's streams bring, applied to the launcher's model the way a
// connection applies it: tunnel updates, state updates and statistics in any
// order and with any values, between the list options a user may change and
// the steps the main thread runs in between. The grid's list model must stay
// a consistent item model throughout and end up showing exactly the tunnels
// the options select, and every text a card shows must be computable.
//
// Input: a sequence of operations, each a byte that picks it followed by
// what it needs (decoded with FuzzedDataProvider).
#include "ComponentVersionCheck.h"
#include "DaemonHost.h"
#include "FakePlatform.h"
#include "FuzzSupport.h"

#include "LauncherModel.h"
#include "StreamHandlers.h"
#include "TunnelModel.h"
#include <QGuiApplication>

#include <QAbstractItemModelTester>
#include <QMetaProperty>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

// Small ids most of the time, so updates, deletes, stars and statistics meet
// the tunnels they name; now and then any id at all.
qint32 anId(FuzzedDataProvider &input)
{
    return input.ConsumeBool() ? input.ConsumeIntegralInRange<qint32>(0, 7) : input.ConsumeIntegral<qint32>();
}

std::string aText(FuzzedDataProvider &input)
{
    return input.ConsumeRandomLengthString(24);
}

Tunnel aTunnel(FuzzedDataProvider &input)
{
    static const char *const types[] = { "tcp", "udp", "http", "https", "stcp", "xtcp", "" };
    Tunnel tunnel;
    tunnel.set_id(anId(input));
    tunnel.set_node(anId(input));
    tunnel.set_name(aText(input));
    tunnel.set_type(input.ConsumeBool() ? types[input.ConsumeIntegralInRange<size_t>(0, std::size(types) - 1)]
                                        : aText(input));
    tunnel.set_note(aText(input));
    tunnel.set_extra(aText(input));
    tunnel.set_local_ip(aText(input));
    tunnel.set_local_port(input.ConsumeIntegral<qint32>());
    tunnel.set_remote(aText(input));
    tunnel.set_status(input.ConsumeIntegral<qint32>());
    tunnel.set_enabled(input.ConsumeBool());
    tunnel.set_state(Tunnel::State(input.ConsumeIntegralInRange<int>(-1, 6)));
    tunnel.set_frpc_state(input.ConsumeIntegral<qint32>());
    return tunnel;
}

StateUpdate aStateUpdate(FuzzedDataProvider &input)
{
    StateUpdate update;
    if (input.ConsumeBool()) {
        User *user = update.mutable_user();
        user->set_status(User::Status(input.ConsumeIntegralInRange<int>(-1, 4)));
        user->set_id(input.ConsumeIntegral<qint32>());
        user->set_name(aText(input));
        user->set_speed(aText(input));
        user->set_avatar(aText(input));
        user->mutable_group()->set_name(aText(input));
        user->mutable_group()->set_expires(input.ConsumeIntegral<qint64>());
        user->add_traffic(input.ConsumeIntegral<qint64>());
    }
    if (input.ConsumeBool()) {
        auto &nodes = *update.mutable_nodes()->mutable_nodes();
        for (int count = input.ConsumeIntegralInRange(0, 4); count > 0; --count) {
            const qint32 id = anId(input);
            Node &node = nodes[id];
            node.set_id(input.ConsumeBool() ? id : anId(input));
            node.set_name(aText(input));
            node.set_host(aText(input));
        }
    }
    if (input.ConsumeBool()) {
        update.mutable_config()->set_update_interval(input.ConsumeIntegral<qint32>());
        update.mutable_config()->set_frpc_log_level(aText(input));
        update.mutable_config()->set_frpc_traffic_opt(input.ConsumeIntegral<qint32>());
    }
    if (input.ConsumeBool()) {
        SoftwareUpdate *software = update.mutable_update();
        software->set_status(SoftwareUpdate::Status(input.ConsumeIntegralInRange<int>(-1, 5)));
        software->set_download_total(input.ConsumeIntegral<quint32>());
        software->set_download_completed(input.ConsumeIntegral<quint32>());
        software->set_service_version(aText(input));
    }
    if (input.ConsumeBool())
        update.mutable_notifications()->add_notifications()->set_title(aText(input));
    return update;
}

StatsUpdate aStatsUpdate(FuzzedDataProvider &input)
{
    StatsUpdate update;
    for (int count = input.ConsumeIntegralInRange(0, 4); count > 0; --count) {
        StatsEntry &entry = (*update.mutable_tunnels())[anId(input)];
        entry.set_total_ul(input.ConsumeIntegral<qint64>());
        entry.set_total_dl(input.ConsumeIntegral<qint64>());
        entry.set_connections(input.ConsumeIntegral<qint32>());
    }
    return update;
}

void changeOptions(FuzzedDataProvider &input, TunnelListModel &list)
{
    switch (input.ConsumeIntegralInRange(0, 7)) {
    case 0:
        list.setTunnelFilter(QString::fromStdString(aText(input)));
        break;
    case 1:
        list.setTunnelStateFilter(TunnelStateFilter(input.ConsumeIntegralInRange(0, 2)));
        break;
    case 2:
        list.setTunnelTypeFilter(TunnelTypeFilter(input.ConsumeIntegralInRange(0, 3)));
        break;
    case 3:
        list.setTunnelStarFilter(input.ConsumeBool());
        break;
    case 4:
        list.setTunnelSortField(TunnelSortField(input.ConsumeIntegralInRange(0, 3)));
        break;
    case 5:
        list.setTunnelSortDescending(input.ConsumeBool());
        break;
    case 6:
        list.setTunnelSortStarredFirst(input.ConsumeBool());
        break;
    default:
        list.toggleTunnelStar(anId(input));
        break;
    }
}

// Every property a card or the tab reads, as QML would read it.
void readEverything(const QObject &object)
{
    const QMetaObject *meta = object.metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        (void)meta->property(i).read(&object);
}

void check(LauncherModel &model)
{
    TunnelListModel &list = model.tunnels();
    const QList<TunnelModel *> expected = list.displayedTunnels();
    if (list.rowCount() != expected.size())
        abort();
    const QList<int> roles = list.roleNames().keys();
    for (int row = 0; row < list.rowCount(); ++row) {
        const QModelIndex index = list.index(row);
        if (list.data(index, TunnelListModel::TunnelRole).value<TunnelModel *>() != expected[row])
            abort();
        for (const int role : roles)
            (void)list.data(index, role);
    }
    for (const TunnelModel *tunnel : model.tunnelStore().tunnels())
        readEverything(*tunnel);
    readEverything(model.service());
    readEverything(model.service().nodes());
}

FakePlatform *platform = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::startApplication<QGuiApplication>(argc, argv);
    FuzzSupport::temporaryFilesInMemory();
    platform = new FakePlatform;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Fresh preferences each time, so stored options never carry over.
    QFile::remove(platform->settingsPath);
    platform->reopenDefaults();
    LauncherModel model(platform->platform(), {}, LauncherModel::ServiceWork::StartLater);
    // The tester stops the run at the first change the list model announces
    // wrongly.
    const auto attachTester = [&model] {
        return std::make_unique<QAbstractItemModelTester>(
            &model.tunnels(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    };
    std::unique_ptr<QAbstractItemModelTester> tester = attachTester();
    ComponentVersionCheck versionCheck(
        model.service(), model.daemon(), platform->alerts, &platform->bundleInfo);
    StreamHandlers handlers(
        { model.service(), model.commands(), model.tunnelStore(), model.logs(), versionCheck });

    FuzzedDataProvider input(data, size);
    int bulk = 0;
    while (input.remaining_bytes() > 0) {
        switch (input.ConsumeIntegralInRange(0, 7)) {
        case 0:
        case 1: {
            TunnelUpdate update;
            // Numbers without a name come over the wire as they are.
            update.set_action(TunnelUpdate::Action(input.ConsumeIntegralInRange(0, 7)));
            if (input.ConsumeBool())
                *update.mutable_tunnel() = aTunnel(input);
            handlers.applyTunnelUpdate(update);
            break;
        }
        case 2:
            handlers.applyStateUpdate(aStateUpdate(input));
            break;
        case 3:
            handlers.applyStatsUpdate(aStatsUpdate(input));
            break;
        case 4:
            changeOptions(input, model.tunnels());
            break;
        case 5:
            // The main thread's turn: queued updates and merges land.
            FuzzSupport::settle();
            check(model);
            break;
        case 6: {
            // Enough tunnels that a sort or filter changes more rows than
            // the list model announces one by one, once per input. The
            // tester looks at every row at each insert, so it checks the
            // whole list once afterwards instead.
            if (++bulk > 1)
                break;
            tester.reset();
            const Tunnel tunnel = aTunnel(input);
            for (int count = input.ConsumeIntegralInRange(201, 230); count > 0; --count) {
                TunnelUpdate update;
                update.set_action(TunnelUpdate::Add);
                *update.mutable_tunnel() = tunnel;
                update.mutable_tunnel()->set_id(qint32(qint64(tunnel.id()) + count % 97));
                update.mutable_tunnel()->set_name(tunnel.name() + std::to_string(count));
                handlers.applyTunnelUpdate(update);
            }
            tester = attachTester();
            break;
        }
        default:
            // The connection ended.
            handlers.resetServiceMirrors();
            break;
        }
    }
    FuzzSupport::settle();
    check(model);
    return 0;
}
