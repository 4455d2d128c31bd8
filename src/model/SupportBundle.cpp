/*
 * Builds the diagnosis as one string and writes such a string to disk. currentFacts gathers what
 * the model does not hold, then text lays out the model and those facts section by section.
 * Redaction runs last, over the finished string, so a section added before that step is covered by
 * it too. write stores the string exactly as given and redacts nothing, so it must be handed the
 * result of text.
 */
#include "SupportBundle.h"

#include "BundleInfo.h"
#include "Diagnostic.h"
#include "LauncherModel.h"
#include "LogFile.h"
#include "SecretRedactor.h"
#include "TunnelListOptions.h"
#include "TunnelModel.h"

#include <QSaveFile>
#include <QSysInfo>
#include <QTextStream>
#include <QtGlobal>

namespace {

// For lines with a readable label and for the tunnel table. Settings printed under their
// identifier use flag instead, so their values read as true or false.
QString yesNo(bool value)
{
    return value ? QStringLiteral("是") : QStringLiteral("否");
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString fromStd(const std::string &value)
{
    return QString::fromStdString(value);
}

// Takes an int rather than the enum so that a state without a name here still reaches the report:
// an unlisted 9 is printed as "9" instead of being lost.
QString tunnelState(int state)
{
    switch (state) {
    case Tunnel::IDLE:
        return QStringLiteral("idle");
    case Tunnel::STARTED:
        return QStringLiteral("started");
    case Tunnel::RUNNING:
        return QStringLiteral("running");
    case Tunnel::STOPPING:
        return QStringLiteral("stopping");
    case Tunnel::CRASHED:
        return QStringLiteral("crashed");
    default:
        return QString::number(state);
    }
}

QString checkState(BundledComponentCheckState state)
{
    switch (state) {
    case BundledComponentCheckState::Initial:
        return QStringLiteral("initial");
    case BundledComponentCheckState::VerifyingRestart:
        return QStringLiteral("verifyingRestart");
    case BundledComponentCheckState::Completed:
        return QStringLiteral("completed");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers
    // that check enum switches can point out a state added later; until it is handled, its line
    // ends after the label.
    return {};
}

} // namespace

// The values fill Facts by position: Qt version, system, time, diagnostics. The first two are both
// QString, so swapping them or reordering the struct would still compile and mislabel the lines.
// qVersion gives the Qt library running now, which can differ from the one built against.
SupportBundle::Facts SupportBundle::currentFacts()
{
    return { QString::fromLatin1(qVersion()),
        QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::kernelType() + u' '
            + QSysInfo::kernelVersion() + u' ' + QSysInfo::currentCpuArchitecture() + u')',
        QDateTime::currentDateTime(), recentDiagnostics() };
}

QString SupportBundle::fileName(const QDateTime &at)
{
    // Digits from year down to second, each padded to full width, make the names sort by time and
    // keep colons out of them.
    return QStringLiteral("OrvaneLauncher_诊断_%1.txt").arg(at.toString(u"yyyyMMdd_HHmmss"));
}

// Reads the clock and the system only through facts. A direct call to either in here would make
// two runs over the same model differ.
QString SupportBundle::text(const LauncherModel &model, const Facts &facts)
{
    const ServiceMirror &service = model.service();
    const ServiceConfig &config = service.config();
    const BundleInfo *bundle = model.bundleInfo();
    QString out;
    QTextStream s(&out);
    // Writes through the same stream as the lines around it, so a heading lands exactly where it
    // is called. The leading newline leaves a blank line between sections.
    const auto section = [&s](const QString &title) { s << "\n== " << title << " ==\n"; };

    s << "Orvane Launcher 诊断信息\n";
    s << "生成时间: " << facts.createdAt.toString(Qt::ISODate) << "\n";

    section(QStringLiteral("版本"));
    s << "启动器: " << (model.launcherVersion().isEmpty() ? QStringLiteral("未知") : model.launcherVersion())
      << "\n";
    s << "守护进程: " << service.serviceVersion() << "\n";
    s << "frpc: " << service.frpcVersion() << "\n";
    s << "Qt: " << facts.qtVersion << "\n";
    s << "系统: " << facts.operatingSystem << "\n";

    section(QStringLiteral("连接"));
    s << "已连接: " << yesNo(service.connected()) << "\n";
    s << "连接故障: " << yesNo(service.connectionError()) << "\n";
    s << "组件版本检查: " << checkState(service.bundledComponentCheckState()) << "\n";
    s << "更新状态: " << service.updateStatus() << "\n";
    s << "账户状态: " << service.userStatus() << ", 用户组: " << service.userGroupName()
      << ", 头像: " << service.userAvatar() << "\n";
    s << "最近的诊断输出 (" << facts.diagnostics.size() << " 行):\n";
    for (const QString &line : facts.diagnostics)
        s << "  " << line << "\n";

    section(QStringLiteral("安装信息"));
    // The bundle pointer is null when there is no installation information. The section then keeps
    // its heading and says so, which tells a reader apart from a section left out.
    if (bundle) {
        s << "CFBundleShortVersionString: " << bundle->launcherVersion << "\n";
        s << "OrvaneBundledServiceVersion: " << bundle->serviceVersion << "\n";
        s << "OrvaneBundledFrpcVersion: " << bundle->frpcVersion << "\n";
        s << "providerHost: " << bundle->providerHost << "\n";
        s << "providerDocsHost: " << bundle->providerDocsHost << "\n";
    } else {
        s << "(无法读取)\n";
    }

    section(QStringLiteral("启动器设置"));
    const Preferences &preferences = model.preferences();
    const TunnelListModel &list = model.tunnels();
    s << "notificationMode: " << preferences.notificationMode() << "\n";
    s << "launchAtLogin: " << flag(preferences.launchAtLogin()) << "\n";
    s << "advancedMode: " << flag(preferences.advancedMode()) << "\n";
    s << "alignWindowWidth: " << flag(preferences.alignWindowWidth()) << "\n";
    s << "logFontSize: " << preferences.logFontSize() << "\n";
    s << "logTextWrapping: " << flag(preferences.logTextWrapping()) << "\n";
    s << "tunnelSortField: " << TunnelListOptions::rawValue(list.tunnelSortField()) << "\n";
    s << "tunnelSortDescending: " << flag(list.tunnelSortDescending()) << "\n";
    s << "tunnelSortStarredFirst: " << flag(list.tunnelSortStarredFirst()) << "\n";
    QList<qint32> starred(list.starredTunnelIDs().begin(), list.starredTunnelIDs().end());
    // Sorted so that the same stars give the same line whatever order the container yields: 30, 4
    // and 12 become "[4, 12, 30]", and no stars become "[]".
    std::sort(starred.begin(), starred.end());
    QStringList starredText;
    for (const qint32 id : starred)
        starredText.append(QString::number(id));
    s << "starredTunnelIDs: [" << starredText.join(QStringLiteral(", ")) << "]\n";

    section(QStringLiteral("守护进程配置"));
    s << "bypass_proxy: " << flag(config.bypass_proxy()) << "\n";
    s << "update_interval: " << config.update_interval() << "\n";
    s << "remote_management: " << flag(config.remote_management()) << "\n";
    // Whether a password is set is worth knowing; the password is not. (A
    // label the redactor takes for a parameter would hide the answer too.)
    s << "远程管理密码: "
      << (config.remote_management_key().empty() ? QStringLiteral("未设置") : QStringLiteral("已设置"))
      << "\n";
    s << "frpc_force_tls: " << flag(config.frpc_force_tls()) << "\n";
    s << "frpc_log_level: " << fromStd(config.frpc_log_level()) << "\n";
    s << "frpc_traffic_opt: " << config.frpc_traffic_opt() << "\n";
    s << "remote_mgmt_allow_config: " << flag(config.remote_mgmt_allow_config()) << "\n";
    s << "remote_mgmt_allow_update: " << flag(config.remote_mgmt_allow_update()) << "\n";

    const QList<TunnelModel *> &tunnels = model.tunnelStore().tunnels();
    section(QStringLiteral("隧道 (%1 条)").arg(tunnels.size()));
    // The columns are separated by tabs and matched by position only, so a column added here needs
    // its value at the same place in the loop below.
    s << "id\t名称\t类型\t本地端口\t远程端口\t启用\t状态\t本地服务\n";
    for (const TunnelModel *tunnel : tunnels) {
        const Tunnel &proto = tunnel->proto();
        // The last column stays empty unless the local target is known to be unreachable; the tab
        // before it is written either way, so each row has the same number of separators.
        s << proto.id() << '\t' << fromStd(proto.name()) << '\t' << fromStd(proto.type()) << '\t'
          << proto.local_port() << '\t' << fromStd(proto.remote()) << '\t' << yesNo(proto.enabled()) << '\t'
          << tunnelState(proto.state()) << '\t'
          << (tunnel->localTargetUnreachable() ? QStringLiteral("未响应") : QString()) << "\n";
    }

    QStringList lines = LogFile::shownLines(model.logs(), QString());
    // Taken before the cut, because the heading names both numbers. With 1200 lines held, the
    // first 200 go and it reads 1000 of 1200; with 40 held, nothing is cut and it reads 40 of 40.
    const qsizetype held = lines.size();
    if (lines.size() > logLines)
        lines.remove(0, lines.size() - logLines);
    section(QStringLiteral("日志 (最近 %1 行, 共 %2 行)").arg(lines.size()).arg(held));
    for (const QString &line : std::as_const(lines))
        s << line << "\n";

    // The redactor reads the string, not the stream, so whatever was written has to be in the
    // string by now.
    s.flush();
    // The remote management password the launcher just sent is in the
    // configuration until the service answers with "SET".
    const QString key = fromStd(config.remote_management_key());
    // "SET" is only the service's sign that a password exists. Passed on as a secret, it would
    // make an ordinary word the thing to look for, so an empty string goes in its place; another
    // value is passed as it is.
    return SecretRedactor({ key == QLatin1String("SET") ? QString() : key }).redact(out);
}

QString SupportBundle::write(const QString &path, const QString &text)
{
    // QSaveFile collects the data in a temporary file and puts it at path only on commit. The
    // early returns below drop that temporary file and leave an existing file at path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // Before the first byte: the file is the user's alone from the start.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return file.errorString();
    // The result is not needed here: QSaveFile remembers a failed write, and commit then returns
    // false with the reason in errorString.
    file.write(text.toUtf8());
    if (!file.commit())
        return file.errorString();
    return {};
}
