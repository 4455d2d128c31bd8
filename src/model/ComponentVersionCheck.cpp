#include "ComponentVersionCheck.h"

#include "BundleInfo.h"
#include "DaemonHost.h"
#include "Diagnostic.h"
#include "LauncherModel.h"
#include "Processes.h"

#include <QPromise>
#include <QTimer>

namespace {

constexpr auto shutdownLimit = std::chrono::seconds(5);
constexpr auto exitPoll = std::chrono::milliseconds(100);
constexpr int exitPolls = 50;

} // namespace

ComponentVersionCheck::ComponentVersionCheck(
    LauncherModel &model, DaemonHost &daemon, Processes &processes, const BundleInfo *bundle, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_daemon(daemon)
    , m_processes(processes)
    , m_bundle(bundle)
{
}

QFuture<bool> ComponentVersionCheck::run()
{
    using State = BundledComponentCheckState;
    if (m_model.bundledComponentCheckState() == State::Completed)
        return QtFuture::makeReadyFuture(false);

    if (!m_bundle || m_bundle->serviceVersion.isEmpty() || m_bundle->frpcVersion.isEmpty()) {
        m_model.setBundledComponentCheckState(State::Completed);
        diagnostic(
            QStringLiteral("Bundled component versions are unavailable; skipping compatibility check"));
        return QtFuture::makeReadyFuture(false);
    }

    const QString expectedService = m_bundle->serviceVersion;
    const QString expectedFrpc = m_bundle->frpcVersion;
    const QString reportedService = QString::fromStdString(m_model.update().service_version());
    const QString reportedFrpc = QString::fromStdString(m_model.update().frpc_version());
    if (reportedService == expectedService && reportedFrpc == expectedFrpc) {
        m_model.setBundledComponentCheckState(State::Completed);
        return QtFuture::makeReadyFuture(false);
    }

    if (m_model.bundledComponentCheckState() == State::VerifyingRestart) {
        // The restart did not help.
        m_model.setBundledComponentCheckState(State::Completed);
        const QString text
            = QStringLiteral("启动器内置组件版本不匹配，推荐您重启系统以免部分功能无法正常使用。"
                             "若重启系统后仍看到此提示，请联系客服。\n\n")
            + QStringLiteral("核心服务: 当前 ") + reportedService + QStringLiteral(", 预期 ")
            + expectedService + QStringLiteral("\n") + QStringLiteral("frpc: 当前 ") + reportedFrpc
            + QStringLiteral(", 预期 ") + expectedFrpc;
        QTimer::singleShot(0, &m_model,
            [model = &m_model, text] { model->showAlert(QStringLiteral("启动器组件异常"), text); });
        return QtFuture::makeReadyFuture(false);
    }

    m_model.setBundledComponentCheckState(State::VerifyingRestart);
    diagnostic(
        QStringLiteral("Component version mismatch; restarting service (service: %1 -> %2, frpc: %3 -> %4)")
            .arg(reportedService, expectedService, reportedFrpc, expectedFrpc));
    const std::optional<qint64> pid = m_daemon.findService();
    auto result = std::make_shared<QPromise<bool>>();
    result->start();
    auto afterShutdown = [this, pid, result] {
        if (pid)
            waitForExit(*pid, 0, result);
        else {
            result->addResult(true);
            result->finish();
        }
    };
    if (const auto &client = m_model.rpc()) {
        // Whatever the outcome (a reply, any failure, a cancelled call), the
        // connection must go on to the wait, or it would hang in the check.
        client->shutdown(Empty(), { shutdownLimit })
            .then(this, [](const Empty &) {})
            .onFailed(this,
                [](const RpcError &error) {
                    diagnostic(
                        QStringLiteral("Unable to restart mismatched service: ") + error.description());
                })
            .onFailed(this,
                [] {
                    diagnostic(QStringLiteral("Unable to restart mismatched service: unexpected failure"));
                })
            .onCanceled(this, [] {})
            .then(this, afterShutdown);
    } else {
        afterShutdown();
    }
    return result->future();
}

void ComponentVersionCheck::waitForExit(qint64 pid, int polls, std::shared_ptr<QPromise<bool>> result)
{
    if (polls >= exitPolls || !m_processes.isRunning(pid)) {
        // Returning true even when the old service lingers: the service host
        // starts no second one while it is still found.
        result->addResult(true);
        result->finish();
        return;
    }
    QTimer::singleShot(exitPoll, this, [this, pid, polls, result] { waitForExit(pid, polls + 1, result); });
}
