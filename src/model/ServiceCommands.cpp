#include "ServiceCommands.h"

#include "Alerts.h"
#include "CommandErrorText.h"
#include "Diagnostic.h"
#include "ServiceMirror.h"

#include <QTimer>

#include <grpcpp/support/status_code_enum.h>

namespace {

// Drops a reply: most commands only care whether the call went through.
template<class Reply> QFuture<void> completion(QFuture<Reply> reply)
{
    return reply.then([](const Reply &) {});
}

// Sends a command with the current client. Without a connection nothing is
// sent, and the command fails: counting it as done would, say, close the
// create-tunnel window and lose the user's new tunnel.
template<class Send>
QFuture<void> withClient(const std::optional<VelmuxServiceAsyncClient> &client, Send send)
{
    if (!client)
        return QtFuture::makeExceptionalFuture(notConnectedError());
    return send(*client);
}

} // namespace

ServiceCommands::ServiceCommands(ServiceMirror &mirror, Alerts &alerts, QObject *parent)
    : QObject(parent)
    , m_mirror(mirror)
    , m_alerts(alerts)
{
}

void ServiceCommands::setRpc(std::optional<VelmuxServiceAsyncClient> client)
{
    m_rpc = std::move(client);
}

void ServiceCommands::runCommand(
    const CommandOperation &operation, std::function<void()> then, std::function<void(bool)> done)
{
    // The main window's alerts live as long as the launcher: nothing to keep.
    runCommand(
        std::shared_ptr<Alerts>(&m_alerts, [](Alerts *) {}), operation, std::move(then), std::move(done));
}

void ServiceCommands::runCommand(const std::shared_ptr<Alerts> &alerts, const CommandOperation &operation,
    std::function<void()> then, std::function<void(bool)> done)
{
    auto finish = [then = std::move(then), done = std::move(done)](bool succeeded) {
        if (then)
            then();
        if (done)
            done(succeeded);
    };
    operation()
        .then(this, [finish] { finish(true); })
        .onFailed(this,
            [this, alerts, finish](
                const RpcError &error) { showCommandError(*alerts, error, [finish] { finish(false); }); })
        .onFailed(this, [this, alerts, finish] {
            // Operations fail with RpcError only; anything else is our own
            // fault, and still ends the command.
            showCommandError(*alerts,
                RpcError(grpc::StatusCode::INTERNAL, QStringLiteral("Unexpected failure")),
                [finish] { finish(false); });
        });
}

void ServiceCommands::showCommandError(Alerts &alerts, const RpcError &error, std::function<void()> finish)
{
    const CommandErrorText text = CommandErrorText::of(error);
    alerts.warning(text.title, text.detail).then(this, std::move(finish));
}

QFuture<void> ServiceCommands::applyConfig()
{
    return m_configSender.send(m_mirror.config());
}

QFuture<void> ServiceCommands::sendConfig(const ServiceConfig &config)
{
    return withClient(m_rpc,
        [&](const VelmuxServiceAsyncClient &client) { return completion(client.updateConfig(config)); });
}

QFuture<void> ServiceCommands::sendLogin(const QString &token)
{
    LoginRequest request;
    request.set_token(token.toStdString());
    return withClient(
        m_rpc, [&](const VelmuxServiceAsyncClient &client) { return completion(client.login(request)); });
}

QFuture<void> ServiceCommands::sendLogout()
{
    return withClient(
        m_rpc, [this](const VelmuxServiceAsyncClient &client) { return completion(client.logout(m_empty)); });
}

QFuture<void> ServiceCommands::sendReloadNodes()
{
    ReloadNodesRequest request;
    request.set_force(true);
    return withClient(m_rpc,
        [&](const VelmuxServiceAsyncClient &client) { return completion(client.reloadNodes(request)); });
}

QFuture<void> ServiceCommands::sendReloadTunnels()
{
    return withClient(m_rpc,
        [this](const VelmuxServiceAsyncClient &client) { return completion(client.reloadTunnels(m_empty)); });
}

QFuture<void> ServiceCommands::sendCheckUpdate()
{
    return withClient(m_rpc, [this](const VelmuxServiceAsyncClient &client) {
        return client.checkUpdate(m_empty).then(this, [this](const SoftwareUpdate &update) {
            m_mirror.setUpdate(update);
            if (update.status() == SoftwareUpdate::NoUpdate)
                QTimer::singleShot(0, this,
                    [this] { m_alerts.warning(QStringLiteral("提示"), QStringLiteral("当前没有可用更新")); });
            else if (update.status() == SoftwareUpdate::Failed)
                QTimer::singleShot(0, this, [this] {
                    m_alerts.warning(
                        QStringLiteral("检查更新失败"), QStringLiteral("更新检查失败, 请查看日志输出"));
                });
        });
    });
}

QFuture<void> ServiceCommands::sendConfirmUpdate()
{
    if (!m_rpc) {
        Q_EMIT terminationRequested();
        return QtFuture::makeReadyFuture();
    }
    return m_rpc->confirmUpdate(m_empty).then(this, [this](const Empty &) { Q_EMIT terminationRequested(); });
}

QFuture<void> ServiceCommands::sendTunnelUpdate(const TunnelUpdate &update)
{
    return withClient(m_rpc,
        [&](const VelmuxServiceAsyncClient &client) { return completion(client.updateTunnel(update)); });
}

QFuture<void> ServiceCommands::sendAuthTunnel(const TunnelAuthRequest &request)
{
    return withClient(m_rpc,
        [&](const VelmuxServiceAsyncClient &client) { return completion(client.authTunnel(request)); });
}

QFuture<void> ServiceCommands::sendClearLog()
{
    return withClient(m_rpc,
        [this](const VelmuxServiceAsyncClient &client) { return completion(client.clearLog(m_empty)); });
}

QFuture<void> ServiceCommands::sendOpenCWD()
{
    return withClient(m_rpc,
        [this](const VelmuxServiceAsyncClient &client) { return completion(client.openCWD(m_empty)); });
}

QFuture<void> ServiceCommands::switchTunnel(qint32 id, bool enabled)
{
    // A switch flipped while the service is away has nothing to undo: the
    // card shows what the service reports once it is back.
    if (!m_rpc)
        return QtFuture::makeReadyFuture();
    TunnelUpdate request;
    request.set_action(TunnelUpdate::Update);
    request.mutable_tunnel()->set_id(id);
    request.mutable_tunnel()->set_enabled(enabled);
    return completion(m_rpc->updateTunnel(request));
}

QFuture<void> ServiceCommands::sendShutdown(std::chrono::milliseconds limit)
{
    if (!m_rpc)
        return QtFuture::makeReadyFuture();
    // Any outcome counts as done: what follows is waiting for the process to
    // end, and a caller left waiting here would hang.
    return m_rpc->shutdown(m_empty, { limit })
        .then(this, [](const Empty &) {})
        .onFailed(this,
            [](const RpcError &error) {
                diagnostic(QStringLiteral("The service did not take the shutdown: ") + error.description());
            })
        .onFailed(this, [] { diagnostic(QStringLiteral("The service did not take the shutdown")); })
        .onCanceled(this, [] {});
}

void ServiceCommands::confirmUpdate()
{
    runCommand([this] { return sendConfirmUpdate(); });
}

void ServiceCommands::clearLog()
{
    // Without a service there is no log of its own to clear, and the
    // launcher's is empty already: nothing to tell the user.
    if (m_rpc)
        runCommand([this] { return sendClearLog(); });
}
