/*
 * Derives a tray icon and tooltip from the tunnel store and the service connection. Store signals
 * queue one recount, which emits changed() only if the running count differs, while a connection
 * change is passed on directly. The getters read the connection live but the count from the last
 * recount, so the number can lag until the event loop runs.
 */
#include "TrayIconStatus.h"

#include "ServiceMirror.h"
#include "TunnelModel.h"
#include "TunnelStore.h"

#include <QPainter>

#include <algorithm>

namespace {

// The same picture at a third of its strength, in every size a panel asks for.
QIcon muted(const QIcon &icon)
{
    QIcon result;
    for (const int side : { 16, 22, 24, 32, 48, 64 }) {
        const QPixmap source = icon.pixmap(side, side);
        // The size is in device pixels: at a ratio of 2, side 16 can give 32 pixels. Copying the
        // ratio as well makes the drawn picture fill the pixmap.
        QPixmap pixmap(source.size());
        pixmap.setDevicePixelRatio(source.devicePixelRatio());
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setOpacity(0.35);
        painter.drawPixmap(0, 0, source);
        painter.end();
        result.addPixmap(pixmap);
    }
    result.setIsMask(icon.isMask());
    return result;
}

} // namespace

TrayIconStatus::TrayIconStatus(const TunnelStore &store, const ServiceMirror &service, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_service(service)
    , m_icon(QStringLiteral(":/orvane/StatusBarIcon.svg"))
{
    m_icon.setIsMask(true); // drawn in the panel's own colour where supported
    // Made after setIsMask(), because muted() copies that flag from its source.
    m_mutedIcon = muted(m_icon);
    // A snapshot of thousands of tunnels is counted once, not per tunnel.
    connect(&m_store, &TunnelStore::tunnelAppended, this, &TrayIconStatus::scheduleUpdate);
    connect(&m_store, &TunnelStore::tunnelsChanged, this, &TrayIconStatus::scheduleUpdate);
    connect(&m_store, &TunnelStore::tunnelProtoChanged, this, &TrayIconStatus::scheduleUpdate);
    connect(&m_service, &ServiceMirror::connectedChanged, this, &TrayIconStatus::changed);
    update();
}

QIcon TrayIconStatus::icon() const
{
    return m_service.connected() ? m_icon : m_mutedIcon;
}

QString TrayIconStatus::toolTip() const
{
    if (!m_service.connected())
        return QStringLiteral("Orvane Launcher");
    return QStringLiteral("Orvane Launcher — %1 条隧道运行中").arg(m_running);
}

void TrayIconStatus::scheduleUpdate()
{
    if (m_updateQueued)
        return;
    m_updateQueued = true;
    QMetaObject::invokeMethod(this, &TrayIconStatus::update, Qt::QueuedConnection);
}

void TrayIconStatus::update()
{
    // Cleared first, so that a store change made by a listener of changed() queues another recount
    // instead of being dropped.
    m_updateQueued = false;
    const QList<TunnelModel *> &tunnels = m_store.tunnels();
    const int running = int(std::count_if(tunnels.begin(), tunnels.end(),
        [](const TunnelModel *tunnel) { return tunnel->state() == Tunnel::RUNNING; }));
    // If one tunnel starts and another stops within a burst, the count is the same and nothing is
    // emitted.
    if (running == m_running)
        return;
    m_running = running;
    Q_EMIT changed();
}
