/*
 * Answers account, node and tunnel queries from constants compiled in here, with a single account
 * behind one configurable access key. The tables refer to each other by number: a starting tunnel
 * names its node by the id in demoNodes. Nothing is stored or changed by a call, so repeated calls
 * give equal results.
 */
#include "DemoProvider.h"

#include <algorithm>

namespace {

constexpr int demoAccountId = 10086;

struct DemoNode {
    int id;
    const char *name;
    const char *description;
    int vip;
    const char *band;
};

constexpr DemoNode demoNodes[] = {
    { 1, "华东 上海 1 号", "上海电信, 适合游戏联机", 0, "20 Mbps" },
    { 2, "华南 广州 2 号", "广州移动, 网页与远程桌面", 0, "50 Mbps" },
    { 3, "香港 1 号", "免备案, 建站可用", 1, "100 Mbps" },
};

Tunnel makeTunnel(int id, int node, const char *name, const char *type, const char *localIp, int localPort,
    const char *remote, bool enabled)
{
    Tunnel tunnel;
    tunnel.set_id(id);
    tunnel.set_node(node);
    tunnel.set_name(name);
    tunnel.set_type(type);
    tunnel.set_local_ip(localIp);
    tunnel.set_local_port(localPort);
    tunnel.set_remote(remote);
    tunnel.set_enabled(enabled);
    return tunnel;
}

} // namespace

DemoProvider::DemoProvider(QString accessKey, QString providerHost, const QHostAddress &firstNode)
    : m_accessKey(std::move(accessKey))
    , m_providerHost(std::move(providerHost))
    , m_firstNode(firstNode.toIPv4Address())
{
}

std::optional<int> DemoProvider::accountForKey(const QString &key) const
{
    // With no access key configured nobody can sign in; without the first test an empty key would
    // match.
    if (!m_accessKey.isEmpty() && key == m_accessKey)
        return demoAccountId;
    return std::nullopt;
}

bool DemoProvider::hasAccount(int accountId) const
{
    return accountId == demoAccountId;
}

User DemoProvider::user(int accountId) const
{
    User user;
    user.set_status(User::LoggedIn);
    user.set_id(accountId);
    user.set_name("demo");
    user.set_avatar(
        QStringLiteral("https://%1/avatar/%2.png").arg(m_providerHost).arg(accountId).toStdString());
    user.set_speed("10 Mbps");
    user.set_tunnels(8);
    user.set_realname(1);
    user.add_traffic(0);
    user.add_traffic(0);
    User::Group *group = user.mutable_group();
    group->set_name("普通用户");
    group->set_level(1);
    group->set_expires(4102444800); // 2100-01-01: the demo group never runs out
    return user;
}

NodeList DemoProvider::nodes() const
{
    NodeList list;
    // The address is kept as a host-order integer so that adding one gives the next address.
    // Counting restarts from the first node on each call, which keeps every node's address stable.
    quint32 address = m_firstNode;
    for (const DemoNode &demo : demoNodes) {
        Node node;
        node.set_id(demo.id);
        node.set_name(demo.name);
        node.set_host(QHostAddress(address++).toString().toStdString());
        node.set_description(demo.description);
        node.set_vip(demo.vip);
        node.set_band(demo.band);
        (*list.mutable_nodes())[demo.id] = node;
    }
    return list;
}

bool DemoProvider::hasNode(int nodeId) const
{
    return std::any_of(std::begin(demoNodes), std::end(demoNodes),
        [nodeId](const DemoNode &node) { return node.id == nodeId; });
}

std::vector<Tunnel> DemoProvider::startingTunnels(int accountId) const
{
    // An unknown account gets an empty list, not an error.
    if (accountId != demoAccountId)
        return {};
    // The ids 1 to 3 are placeholders that AccountSession::signIn replaces. The remote is a port
    // number in text for the tcp tunnels and a domain name for the http one.
    return {
        makeTunnel(1, 1, "minecraft", "tcp", "127.0.0.1", 25565, "25565", true),
        makeTunnel(2, 2, "remote-desktop", "tcp", "127.0.0.1", 3389, "33890", false),
        makeTunnel(3, 3, "blog", "http", "127.0.0.1", 8080, "blog.demo.orvanefrp.example", true),
    };
}

NotificationList DemoProvider::notifications() const
{
    NotificationList list;
    Notification *notice = list.add_notifications();
    notice->add_match("/_launcher/create-tunnel");
    notice->set_type("info");
    notice->set_title("欢迎使用演示账户");
    notice->set_content("演示数据仅保存在本机, 不会连接真实服务器。");
    return list;
}
