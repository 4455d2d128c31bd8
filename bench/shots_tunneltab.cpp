// Pictures of the tunnel tab for review: the launcher's content with the
// demo account's tunnels (and a few more that show a note, a star, a long
// name, the traffic row, and names and a note that look like markup) in the
// light and the dark look, a hovered card, the tooltip of a markup-like name,
// and each menu open. Writes the window's own picture after each step:
// shots_tunneltab DIR (under xvfb-run).

#include "LauncherForViews.h"
#include "NodeModel.h"
#include "Screenshot.h"
#include "Theme.h"
#include "TunnelModel.h"
#include "ViewFixture.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QTest>

#include <cstdio>

namespace {

Tunnel tunnel(int id, int node, const char *name, const char *type, int localPort, const char *remote,
    bool enabled, const char *note = "")
{
    Tunnel proto;
    proto.set_id(id);
    proto.set_node(node);
    proto.set_name(name);
    proto.set_type(type);
    proto.set_local_ip("127.0.0.1");
    proto.set_local_port(localPort);
    proto.set_remote(remote);
    proto.set_enabled(enabled);
    proto.set_note(note);
    return proto;
}

void press(ViewFixture &view, Qt::Key key)
{
    QTest::keyClick(&view.window(), key);
    QTest::qWait(100);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QDir out = screenshotFolder(argc, argv);
    LauncherForViews launcher;
    LauncherModel &model = *launcher.model();
    launcher.setConnected(true);
    launcher.setUserStatus(User::LoggedIn); // logged in: the tunnel tab is open

    NodeList nodes;
    const std::pair<int, const char *> nodeNames[] = { { 1, "华东 上海 1 号" }, { 2, "华南 广州 2 号" },
        { 3, "香港 1 号" }, { 4, "<b>‹测试></b> 节点" } };
    for (const auto &[id, name] : nodeNames) {
        Node &node = (*nodes.mutable_nodes())[id];
        node.set_id(id);
        node.set_name(name);
        node.set_host(QStringLiteral("node%1.orvanefrp.example").arg(id).toStdString());
    }
    model.service().nodes().merge(nodes);
    QCoreApplication::processEvents();
    const Tunnel tunnels[] = {
        tunnel(1, 1, "minecraft", "tcp", 25565, "25565", true),
        tunnel(2, 2, "remote-desktop", "tcp", 3389, "33890", false),
        tunnel(3, 3, "blog", "http", 8080, "blog.demo.orvanefrp.example", true),
        tunnel(4, 1, "nas", "https", 5001, "nas.demo.orvanefrp.example", true, "家里的群晖"),
        tunnel(5, 2, "a-very-long-tunnel-name-for-the-office-printer", "udp", 631, "40631", false),
        tunnel(6, 9, "p2p-game", "xtcp", 7777, "", false),
        tunnel(7, 4, "<img src=http://127.0.0.1/n>", "tcp", 22, "30022", true, "<i>备注</i> & <b>x</b>"),
    };
    for (const Tunnel &proto : tunnels)
        model.tunnelStore().appendTunnel(proto);
    model.tunnels().toggleTunnelStar(3);
    StatsEntry stats;
    stats.set_total_ul(123456789);
    stats.set_total_dl(9876543210);
    stats.set_connections(3);
    model.tunnelStore().applyTunnelStats(1, stats);

    ViewFixture view;
    showContentView(view, launcher.model(), QSize(1016, 700), ViewState::Tunnel);
    view.hoverAway();
    saveScreenshot(view.window(), out.filePath(QStringLiteral("tunneltab-light.png")));

    view.theme().setDark(true);
    saveScreenshot(view.window(), out.filePath(QStringLiteral("tunneltab-dark.png")));

    model.preferences().setAdvancedMode(true);
    saveScreenshot(view.window(), out.filePath(QStringLiteral("tunneltab-dark-advanced.png")));
    model.preferences().setAdvancedMode(false);

    view.hover(view.item(QStringLiteral("card 4")));
    QTest::qWait(700); // the tooltips' delay passes: none may show for the card itself
    saveScreenshot(view.window(), out.filePath(QStringLiteral("tunneltab-dark-hovered.png")));
    view.theme().setDark(false);
    saveScreenshot(view.window(), out.filePath(QStringLiteral("tunneltab-light-hovered.png")));
    view.hoverAway();

    view.hover(view.item(QStringLiteral("card 7"))->findChild<QQuickItem *>(QStringLiteral("name")));
    QTest::qWait(700);
    saveScreenshot(view.window(), out.filePath(QStringLiteral("tunneltab-markup-name-hovered.png")));
    view.hoverAway();

    view.click(view.item(QStringLiteral("sortMenu")));
    saveScreenshot(view.window(), out.filePath(QStringLiteral("tunneltab-sort-menu.png")));
    press(view, Qt::Key_Escape);

    model.tunnels().setTunnelStateFilter(TunnelStateFilter::Enabled);
    view.click(view.item(QStringLiteral("filterMenu")));
    saveScreenshot(view.window(), out.filePath(QStringLiteral("tunneltab-filter-menu.png")));
    press(view, Qt::Key_Escape);
    model.tunnels().clearTunnelFilters();
    QTest::qWait(100);

    QQuickItem *card = view.item(QStringLiteral("card 3"));
    QTest::mouseClick(&view.window(), Qt::RightButton, {},
        card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint());
    saveScreenshot(view.window(), out.filePath(QStringLiteral("tunneltab-context-menu.png")));
    press(view, Qt::Key_Escape);
    return 0;
}
