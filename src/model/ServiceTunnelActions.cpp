/*
 * Turns the tunnel tab's requests into window openings, alerts, clipboard writes and service
 * commands. Calls that reach the service go through runCommand, so a failure is reported there and
 * not here. Questions and commands are answered later, so their continuations carry copies of what
 * they need and not the TunnelModel.
 */
#include "ServiceTunnelActions.h"

#include "Alerts.h"
#include "Pasteboard.h"
#include "ProtoJson.h"
#include "ServiceCommands.h"
#include "TunnelModel.h"
#include "ViewState.h"

#include <QPromise>
#include <QTimer>

#include <memory>

namespace {

const QString createTunnelWindow = QStringLiteral("create-tunnel");

} // namespace

ServiceTunnelActions::ServiceTunnelActions(
    ServiceCommands &commands, ViewState &view, Alerts &alerts, Pasteboard *pasteboard, QObject *parent)
    : TunnelActions(parent)
    , m_commands(commands)
    , m_view(view)
    , m_alerts(alerts)
    , m_pasteboard(pasteboard)
{
}

void ServiceTunnelActions::createTunnel()
{
    m_view.openWindow(createTunnelWindow);
}

void ServiceTunnelActions::editTunnel(TunnelModel *tunnel)
{
    if (!tunnel)
        return;
    const std::optional<QString> json = ProtoJson::tryToJson(tunnel->proto());
    if (!json) {
        showAlertLater(QStringLiteral("编辑隧道失败"), QStringLiteral("无法读取隧道配置"));
        return;
    }
    m_view.openWindow(createTunnelWindow, *json);
}

void ServiceTunnelActions::deleteTunnel(TunnelModel *tunnel)
{
    if (!tunnel)
        return;
    // The tunnel may be gone by the time the user answers: keep the id.
    const qint32 id = tunnel->id();
    const QString question = QStringLiteral("是否确认删除隧道 #%1 %2?").arg(id).arg(tunnel->name());
    m_alerts
        .confirm(QStringLiteral("操作确认"), question, { QStringLiteral("确认删除"), QStringLiteral("取消") })
        .then(this, [this, id](int answer) {
            // Answers are button positions: 0 is the confirm button listed first, and any other
            // answer leaves the tunnel alone.
            if (answer != 0)
                return;
            m_commands.runCommand([this, id] {
                TunnelUpdate update;
                update.set_action(TunnelUpdate::Delete);
                update.mutable_tunnel()->set_id(id);
                return m_commands.sendTunnelUpdate(update);
            });
        });
}

// Returns false in two cases: silently when there is no tunnel or no address, and with an alert
// when the clipboard is absent or refuses the text.
bool ServiceTunnelActions::copyConnection(TunnelModel *tunnel)
{
    const QString address = tunnel ? tunnel->connectionAddress() : QString();
    if (address.isEmpty())
        return false;
    if (m_pasteboard && m_pasteboard->setString(address))
        return true;
    showAlertLater(QStringLiteral("复制失败"), QStringLiteral("无法写入系统剪贴板"));
    return false;
}

QFuture<bool> ServiceTunnelActions::reloadTunnels()
{
    // Shared because std::function needs a copyable callable and QPromise can only be moved; the
    // callback keeps the promise alive after this method returns.
    auto outcome = std::make_shared<QPromise<bool>>();
    outcome->start();
    m_commands.runCommand([this] { return m_commands.sendReloadTunnels(); }, {},
        [outcome](bool succeeded) {
            // A failed reload is also a result: the future finishes with false, so the caller
            // needs no error handling. The result has to be added before finish(), as later ones
            // are ignored.
            outcome->addResult(succeeded);
            outcome->finish();
        });
    return outcome->future();
}

void ServiceTunnelActions::showAlertLater(const QString &title, const QString &message)
{
    QTimer::singleShot(0, this, [this, title, message] { m_view.showAlert(title, message); });
}
