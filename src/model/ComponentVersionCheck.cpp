/*
 * Compares the versions the service reports with the bundled ones and, on a mismatch, restarts the
 * service once. The progress lives in the mirror as a state that run reads and advances, so a
 * later run knows whether a restart has already been tried. Only the path that asks for a restart
 * yields true; the others resolve to false at once.
 */
#include "ComponentVersionCheck.h"

#include "Alerts.h"
#include "BundleInfo.h"
#include "DaemonHost.h"
#include "Diagnostic.h"
#include "ServiceMirror.h"

#include <QPromise>
#include <QTimer>

ComponentVersionCheck::ComponentVersionCheck(
    ServiceMirror &mirror, DaemonHost &daemon, Alerts &alerts, const BundleInfo *bundle, QObject *parent)
    : QObject(parent)
    , m_mirror(mirror)
    , m_daemon(daemon)
    , m_alerts(alerts)
    , m_bundle(bundle)
{
}

QFuture<bool> ComponentVersionCheck::run()
{
    using State = BundledComponentCheckState;
    if (m_mirror.bundledComponentCheckState() == State::Completed)
        return QtFuture::makeReadyFuture(false);

    // With either expected version missing there is nothing to compare, so the check counts as
    // done and the connection is kept.
    if (!m_bundle || m_bundle->serviceVersion.isEmpty() || m_bundle->frpcVersion.isEmpty()) {
        m_mirror.setBundledComponentCheckState(State::Completed);
        diagnostic(
            QStringLiteral("Bundled component versions are unavailable; skipping compatibility check"));
        return QtFuture::makeReadyFuture(false);
    }

    const QString expectedService = m_bundle->serviceVersion;
    const QString expectedFrpc = m_bundle->frpcVersion;
    const QString reportedService = QString::fromStdString(m_mirror.update().service_version());
    const QString reportedFrpc = QString::fromStdString(m_mirror.update().frpc_version());
    // Both versions must match exactly as strings; this also ends the check after a restart that
    // helped.
    if (reportedService == expectedService && reportedFrpc == expectedFrpc) {
        m_mirror.setBundledComponentCheckState(State::Completed);
        return QtFuture::makeReadyFuture(false);
    }

    if (m_mirror.bundledComponentCheckState() == State::VerifyingRestart) {
        // The restart did not help.
        m_mirror.setBundledComponentCheckState(State::Completed);
        const QString text
            = QStringLiteral("启动器内置组件版本不匹配，推荐您重启系统以免部分功能无法正常使用。"
                             "若重启系统后仍看到此提示，请联系客服。\n\n")
            + QStringLiteral("核心服务: 当前 ") + reportedService + QStringLiteral(", 预期 ")
            + expectedService + QStringLiteral("\n") + QStringLiteral("frpc: 当前 ") + reportedFrpc
            + QStringLiteral(", 预期 ") + expectedFrpc;
        // Shown from the event loop, after run has returned its result to the caller.
        QTimer::singleShot(
            0, this, [this, text] { m_alerts.warning(QStringLiteral("启动器组件异常"), text); });
        return QtFuture::makeReadyFuture(false);
    }

    // Set before the shutdown is requested, so that a run finding this state with versions still
    // wrong warns the user instead of restarting again.
    m_mirror.setBundledComponentCheckState(State::VerifyingRestart);
    diagnostic(
        QStringLiteral("Component version mismatch; restarting service (service: %1 -> %2, frpc: %3 -> %4)")
            .arg(reportedService, expectedService, reportedFrpc, expectedFrpc));
    // Once the old service has gone (asked to, or ended after the grace), the
    // service host starts ours.
    auto result = std::make_shared<QPromise<bool>>();
    result->start();
    m_daemon.shutdown([result] {
        result->addResult(true);
        result->finish();
    });
    return result->future();
}
