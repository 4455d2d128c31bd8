// Pictures of what helps a user find a fault: the tray menu with the starred
// tunnels, a tunnel card whose local service does not answer, and the
// support bundle's preview, in the light and the dark look. Writes each
// picture into DIR: shots_diagnostics DIR (under xvfb-run).

#include "LauncherForViews.h"
#include "NodeModel.h"
#include "Screenshot.h"
#include "Theme.h"
#include "TrayTunnelSection.h"
#include "TunnelModel.h"
#include "ViewFixture.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPalette>
#include <QQuickItem>
#include <QStyleFactory>
#include <QTest>

#include <cstdio>

namespace {

// Each tunnel sits on node 1, the node main() merges, and its remote port follows from the id: id
// 3 gives "20003". Ids must therefore differ for the ports to differ.
Tunnel tunnel(int id, const char *name, const char *type, int localPort, bool enabled,
    Tunnel::State state = Tunnel::IDLE)
{
    Tunnel proto;
    proto.set_id(id);
    proto.set_node(1);
    proto.set_name(name);
    proto.set_type(type);
    proto.set_local_ip("127.0.0.1");
    proto.set_local_port(localPort);
    proto.set_remote(std::to_string(20000 + id));
    proto.set_enabled(enabled);
    proto.set_state(state);
    return proto;
}

// Category, level and source are fixed, so entries differ only in their text; no time is set.
Log serviceLog(const char *data)
{
    Log log;
    log.set_category(Log::Service);
    log.set_level(Log::Info);
    log.set_source("Service");
    log.set_data(data);
    return log;
}

// Each setColor() without a colour group covers active, inactive and disabled alike, so disabled
// text is white here too. Roles not named keep what the application's palette gives.
QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, QColor(0x23, 0x23, 0x23));
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

// The tray's menu as the launcher builds it, open, with the pointer on the
// first tunnel.
void saveMenu(LauncherModel &model, const QPalette &palette, const QString &path)
{
    QMenu menu;
    menu.setPalette(palette);
    menu.addAction(QStringLiteral("隐藏"));
    QAction *separator = menu.addSeparator();
    menu.addAction(QStringLiteral("退出"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    menu.addAction(QStringLiteral("彻底退出"))->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Q));
    // Declared after the menu, so it is destroyed first, while the menu and separator it was given
    // still exist.
    TrayTunnelSection section(menu, separator, model.tunnels(), model.tunnelStore(), model.service());
    // popup() returns at once, where exec() would block until the menu closed; the wait that
    // follows runs the event loop so the menu gets drawn.
    menu.popup(QPoint(40, 40));
    QTest::qWait(300);
    // value(0) gives a null action instead of failing when there are no tunnel items; then nothing
    // is highlighted.
    menu.setActiveAction(section.tunnelItems().value(0));
    QTest::qWait(200);
    // PNG is lossless, so quality 0 only asks for the smallest file. A failed save is printed and
    // does not change the exit code.
    const bool written = menu.grab().save(path, "PNG", 0);
    std::printf("%s %s\n", qPrintable(path), written ? "written" : "failed");
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Fusion draws from the palette, which the dark menu depends on; a native style may ignore
    // parts of it.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font = QApplication::font();
    font.setFamilies({ QStringLiteral("Noto Sans CJK SC") });
    QApplication::setFont(font);
    const QDir out = screenshotFolder(argc, argv);
    LauncherForViews launcher;
    LauncherModel &model = *launcher.model();
    launcher.setConnected(true);
    launcher.setUserStatus(User::LoggedIn); // logged in: the tunnel tab is open
    SoftwareUpdate update;
    update.set_service_version("1.4.2");
    update.set_frpc_version("0.51.3");
    model.service().setUpdate(update);

    NodeList nodes;
    // The map key, the node's own id and the node number set in tunnel() must all be 1 for the
    // tunnels to belong to this node.
    Node &node = (*nodes.mutable_nodes())[1];
    node.set_id(1);
    node.set_name("华东 上海 1 号");
    node.set_host("node1.orvanefrp.example");
    model.service().nodes().merge(nodes);
    // Lets events posted by the merge run before tunnels that refer to the node are added.
    QCoreApplication::processEvents();
    const Tunnel tunnels[] = {
        tunnel(1, "minecraft", "tcp", 25565, true, Tunnel::RUNNING),
        tunnel(2, "远程桌面", "tcp", 3389, false),
        tunnel(3, "blog", "http", 8080, true, Tunnel::RUNNING),
        tunnel(4, "家里的 NAS", "https", 5001, true, Tunnel::RUNNING),
    };
    for (const Tunnel &proto : tunnels)
        model.tunnelStore().appendTunnel(proto);
    model.tunnels().setStarredTunnelIDs({ 1, 2, 3, 4 });
    // at(2) is a position, not an id: the third tunnel is blog with id 3, the one hovered below as
    // "card 3". The flag is set by hand, so no connection has to be tried.
    model.tunnelStore().tunnels().at(2)->setLocalTargetUnreachable(true);
    QCoreApplication::processEvents();

    // The palette is set on each menu alone, so the dark menu leaves the application's palette as
    // it was. The views take their look from the theme instead.
    saveMenu(model, QApplication::palette(), out.filePath(QStringLiteral("tray-menu-light.png")));
    saveMenu(model, darkPalette(), out.filePath(QStringLiteral("tray-menu-dark.png")));

    model.logs().appendLog(serviceLog("服务已启动"));
    model.logs().appendLog(serviceLog("login token=0123456789abcdef accepted"));
    model.logs().appendLog(serviceLog("tunnel blog: local service 127.0.0.1:8080 refused"));

    ViewFixture view;
    showContentView(view, launcher.model(), QSize(1016, 500), ViewState::Tunnel);
    view.hoverAway();
    saveScreenshot(view.window(), out.filePath(QStringLiteral("card-warning-light.png")));
    // The theme switches on the live view and stays dark up to the first preview picture.
    view.theme().setDark(true);
    saveScreenshot(view.window(), out.filePath(QStringLiteral("card-warning-dark.png")));

    view.hover(view.item(QStringLiteral("card 3")));
    QTest::qWait(700); // the tooltips' delay passes: none may show for the card itself
    saveScreenshot(view.window(), out.filePath(QStringLiteral("card-warning-hovered-dark.png")));
    view.hoverAway();

    // The property is set by name, so a misspelt name would not stop the build; the tab would just
    // stay where it was.
    view.root()->setProperty("currentTab", int(ViewState::About));
    QTest::qWait(300);
    // One click serves both preview pictures: the preview stays open while the theme changes back
    // to light.
    view.click(view.item(QStringLiteral("supportBundleButton")));
    saveScreenshot(view.window(), out.filePath(QStringLiteral("support-bundle-preview-dark.png")));
    view.theme().setDark(false);
    saveScreenshot(view.window(), out.filePath(QStringLiteral("support-bundle-preview-light.png")));
    return 0;
}
