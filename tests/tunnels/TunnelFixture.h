#pragma once

#include "FakePlatform.h"
#include "LauncherModel.h"
#include "NodeModel.h"
#include "TunnelModel.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTest>

// Runs a test object's functions twice: under the C locale, which minimal
// systems run with and which has no collation rules of its own, and under
// en_US. The natural order must come out the same in both.
template<class Test> int runUnderCAndEnglishLocales(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int failures = 0;
    for (const QLocale &locale : { QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates) }) {
        QLocale::setDefault(locale);
        Test test;
        failures += QTest::qExec(&test, argc, argv);
    }
    return failures;
}

// Nine tunnels over five known nodes (node 5 is unknown), each with something
// the filters and the sort tell apart.
struct TunnelFixture {
    FakePlatform platform;
    LauncherModel model { platform.platform() };

    struct Row {
        int id;
        const char *name;
        const char *type;
        int node;
        bool enabled;
        int port;
        const char *ip;
        const char *remote;
        const char *note;
    };

    static Tunnel make(const Row &row)
    {
        Tunnel tunnel;
        tunnel.set_id(row.id);
        tunnel.set_name(row.name);
        tunnel.set_type(row.type);
        tunnel.set_node(row.node);
        tunnel.set_enabled(row.enabled);
        tunnel.set_local_port(row.port);
        tunnel.set_local_ip(row.ip);
        tunnel.set_remote(row.remote);
        tunnel.set_note(row.note);
        return tunnel;
    }

    void fill()
    {
        NodeList nodes;
        const std::pair<int, const char *> names[]
            = { { 1, "Tokyo" }, { 2, "Osaka" }, { 3, "Frankfurt" }, { 4, "Paris" }, { 12, "Seoul" } };
        for (const auto &[id, name] : names) {
            (*nodes.mutable_nodes())[id].set_id(id);
            (*nodes.mutable_nodes())[id].set_name(name);
        }
        model.service().nodes().merge(nodes);
        QTRY_COMPARE(model.service().nodes().nodes().size(), 5);
        const Row rows[] = {
            { 12, "alpha", "tcp", 1, true, 22, "127.0.0.1", "30012", "" },
            { 120, "beta", "udp", 2, false, 8080, "127.0.0.1", "30120", "" },
            { 1234, "gamma", "http", 3, true, 1080, "127.0.0.1", "g.example", "" },
            { 312, "delta", "etcp", 3, false, 3000, "127.0.0.1", "9000", "" },
            { 40, "epsilon", "eudp", 12, true, 53, "10.0.0.4", "", "" },
            { 5, "Web2", "https", 4, true, 443, "10.0.0.5", "w2.example", "" },
            { 6, "web10", "https", 4, false, 444, "10.0.0.6", "w10.example", "" },
            { 7, "tcp tools", "xtcp", 5, true, 0, "", "", "backup box" },
            { 8, "zeta", "", 5, false, 9, "", "", "" },
        };
        for (const Row &row : rows)
            model.tunnelStore().appendTunnel(make(row));
    }

    QList<int> displayedIds() const
    {
        QList<int> ids;
        for (const TunnelModel *tunnel : model.tunnels().displayedTunnels())
            ids.append(tunnel->id());
        return ids;
    }
};
