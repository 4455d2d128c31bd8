/*
 * Runs a reload through the actions object and reflects its progress in two flags that change
 * together under one signal. A success starts a single-shot timer whose timeout clears both flags.
 */
#include "TunnelReload.h"

#include "TunnelActions.h"

namespace {

constexpr int successShownMs = 1000;

} // namespace

TunnelReload::TunnelReload(QObject *parent)
    : QObject(parent)
{
    m_successShown.setSingleShot(true);
    m_successShown.setInterval(successShownMs);
    connect(&m_successShown, &QTimer::timeout, this, [this] { setState(false, false); });
}

void TunnelReload::setActions(TunnelActions *actions)
{
    if (m_actions == actions)
        return;
    m_actions = actions;
    Q_EMIT actionsChanged();
}

void TunnelReload::start()
{
    if (!m_actions || m_reloading)
        return;
    // A start is allowed while success still shows; the old timer would otherwise clear the
    // reloading flag mid-reload.
    m_successShown.stop();
    setState(true, false);
    m_actions->reloadTunnels().then(this, [this](bool succeeded) {
        setState(false, succeeded);
        if (succeeded)
            m_successShown.start();
    });
}

void TunnelReload::setState(bool reloading, bool succeeded)
{
    if (reloading == m_reloading && succeeded == m_succeeded)
        return;
    m_reloading = reloading;
    m_succeeded = succeeded;
    Q_EMIT stateChanged();
}
