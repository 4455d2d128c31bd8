#pragma once

#include "ConfigSender.h"
#include "TunnelCommands.h"
#include "VelmuxServiceAsyncClient.h"

#include <QFuture>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Alerts;
class RpcError;
class ServiceMirror;

// The service's commands, sent with the client of the live connection. Each
// send operation sends one call and fails with the call's RpcError; without a
// client it sends nothing and fails with notConnectedError(). Views start
// them through runCommand, which tells the user when one fails.
class ServiceCommands : public QObject, public TunnelCommands {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of the launcher model.")

public:
    ServiceCommands(ServiceMirror &mirror, Alerts &alerts, QObject *parent = nullptr);

    // The connection's client; absent while no connection lives.
    const std::optional<VelmuxServiceAsyncClient> &rpc() const { return m_rpc; }
    void setRpc(std::optional<VelmuxServiceAsyncClient> client);

    using CommandOperation = std::function<QFuture<void>()>;
    // Awaits the operation; a failure shows the error alert first. then runs
    // after success and failure alike, then done with the outcome.
    void runCommand(const CommandOperation &operation, std::function<void()> then = {},
        std::function<void(bool)> done = {});
    // The same, with the error alert over another window than the main one;
    // the command keeps those alerts while it runs.
    void runCommand(const std::shared_ptr<Alerts> &alerts, const CommandOperation &operation,
        std::function<void()> then = {}, std::function<void(bool)> done = {});

    // Sends the whole current configuration, once the configuration call
    // still running has finished (see ConfigSender).
    QFuture<void> applyConfig();
    QFuture<void> sendLogin(const QString &token);
    QFuture<void> sendLogout();
    QFuture<void> sendReloadNodes();
    QFuture<void> sendReloadTunnels();
    // Stores the answer in the mirror and tells the user when there is none.
    QFuture<void> sendCheckUpdate();
    // Applies a downloaded update; the launcher quits once the service took it.
    QFuture<void> sendConfirmUpdate();
    QFuture<void> sendTunnelUpdate(const TunnelUpdate &update);
    QFuture<void> sendAuthTunnel(const TunnelAuthRequest &request);
    QFuture<void> sendClearLog();
    QFuture<void> sendOpenCWD();
    QFuture<void> switchTunnel(qint32 id, bool enabled) override;
    // Asks the service to shut down. Finishes on any outcome (an answer, an
    // error, the time limit) and at once without a connection.
    QFuture<void> sendShutdown(std::chrono::milliseconds limit);

    // The update banner's action, through the runner.
    Q_INVOKABLE void confirmUpdate();
    // The log page's clear, after it emptied the launcher's own log: the
    // service's log too, if there is a service.
    Q_INVOKABLE void clearLog();

Q_SIGNALS:
    // The launcher should quit (an update is being applied).
    void terminationRequested();

private:
    QFuture<void> sendConfig(const ServiceConfig &config);
    void showCommandError(Alerts &alerts, const RpcError &error, std::function<void()> finish);

    ServiceMirror &m_mirror;
    Alerts &m_alerts;
    const Empty m_empty;
    ConfigSender m_configSender { [this](const ServiceConfig &config) { return sendConfig(config); } };
    // Goes before the sender: closing the client ends its calls at once, and
    // the sender must still be there to hear of them.
    std::optional<VelmuxServiceAsyncClient> m_rpc;
};
