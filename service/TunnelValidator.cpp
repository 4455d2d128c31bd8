/*
 * Tests a tunnel's fields one after another and returns the message for the first that fails, so a
 * tunnel with several mistakes reports one at a time. The type decides how the remote field is
 * read: as a port number, as a domain, or not at all.
 */
#include "TunnelValidator.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace {

constexpr int maxNameLength = 32;

bool isPort(int port)
{
    return port >= 1 && port <= 65535;
}

bool isHostName(const QString &text)
{
    // The lookahead caps the whole name at 253 characters, and a label at 1 + 61 + 1 = 63. A label
    // may not begin or end with a hyphen: "a-b.example" matches, "-a.example" does not.
    static const QRegularExpression pattern(
        QStringLiteral("^(?=.{1,253}$)[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
                       "(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    return pattern.match(text).hasMatch();
}

bool isPortText(const QString &text)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    return ok && isPort(port);
}

} // namespace

TunnelValidator::TunnelValidator(std::function<bool(int nodeId)> nodeExists)
    : m_nodeExists(std::move(nodeExists))
{
}

QString TunnelValidator::check(const Tunnel &tunnel) const
{
    const QString name = QString::fromStdString(tunnel.name());
    if (name.trimmed().isEmpty())
        return QStringLiteral("隧道名称不能为空");
    // size() counts UTF-16 units of the untrimmed name, so surrounding spaces count and an emoji
    // outside the basic plane takes two of the 32.
    if (name.size() > maxNameLength)
        return QStringLiteral("隧道名称不能超过 %1 个字符").arg(maxNameLength);
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("隧道名称包含无效字符");
    }

    const QString type = QString::fromStdString(tunnel.type());
    const bool portType = type == QLatin1String("tcp") || type == QLatin1String("udp")
        || type == QLatin1String("etcp") || type == QLatin1String("eudp");
    const bool webType = type == QLatin1String("http") || type == QLatin1String("https");
    // Reached through a visitor with a shared secret: nothing is opened on
    // the node, so there is no remote port or domain to check.
    const bool secretType = type == QLatin1String("stcp") || type == QLatin1String("xtcp");
    if (!portType && !webType && !secretType)
        return QStringLiteral("不支持的隧道类型: %1").arg(type.isEmpty() ? QStringLiteral("(空)") : type);

    const QString localIp = QString::fromStdString(tunnel.local_ip());
    // An IPv6 literal such as "::1" passes as an address, since its colons fail the host name
    // pattern. Empty text fails both tests.
    if (QHostAddress(localIp).isNull() && !isHostName(localIp))
        return QStringLiteral("本地地址无效");
    if (!isPort(tunnel.local_port()))
        return QStringLiteral("本地端口必须在 1 到 65535 之间");

    const QString remote = QString::fromStdString(tunnel.remote());
    if (portType && !isPortText(remote))
        return QStringLiteral("远程端口必须在 1 到 65535 之间");
    if (webType && !isHostName(remote))
        return QStringLiteral("绑定域名无效");

    if (!m_nodeExists(tunnel.node()))
        return QStringLiteral("节点不存在");
    return {};
}
