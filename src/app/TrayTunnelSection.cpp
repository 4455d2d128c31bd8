#include "TrayTunnelSection.h"

#include "NodeDirectory.h"
#include "ServiceMirror.h"
#include "TunnelListModel.h"
#include "TunnelModel.h"
#include "TunnelStore.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

TrayTunnelSection::TrayTunnelSection(QMenu &menu, QAction *before, const TunnelListModel &list,
    const TunnelStore &store, const ServiceMirror &service, QObject *parent)
    : QObject(parent)
    , m_menu(menu)
    , m_before(before)
    , m_list(list)
    , m_store(store)
    , m_service(service)
    , m_separator(new QAction(this))
    , m_more(new QAction(QStringLiteral("更多..."), this))
{
    m_separator->setSeparator(true);
    connect(m_more, &QAction::triggered, this, &TrayTunnelSection::moreRequested);

    // Every change that can alter the items, their order or their checks.
    // A burst of them (a snapshot of thousands of tunnels) makes one update.
    for (const auto signal : { &TunnelListModel::starredTunnelIDsChanged,
             &TunnelListModel::tunnelSortFieldChanged, &TunnelListModel::tunnelSortDescendingChanged })
        connect(&m_list, signal, this, &TrayTunnelSection::scheduleRefresh);
    connect(&m_store, &TunnelStore::tunnelAppended, this, &TrayTunnelSection::scheduleRefresh);
    connect(&m_store, &TunnelStore::tunnelsChanged, this, &TrayTunnelSection::scheduleRefresh);
    connect(&m_store, &TunnelStore::tunnelProtoChanged, this, &TrayTunnelSection::scheduleRefresh);
    connect(&m_store.nodes(), &NodeDirectory::nodesChanged, this, &TrayTunnelSection::scheduleRefresh);
    connect(&m_service, &ServiceMirror::connectedChanged, this, &TrayTunnelSection::scheduleRefresh);
    refresh();
}

QList<QAction *> TrayTunnelSection::tunnelItems() const
{
    QList<QAction *> items = m_placed;
    items.removeAll(m_separator);
    items.removeAll(m_more);
    return items;
}

void TrayTunnelSection::scheduleRefresh()
{
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QMetaObject::invokeMethod(this, &TrayTunnelSection::refresh, Qt::QueuedConnection);
}

void TrayTunnelSection::refresh()
{
    m_refreshQueued = false;
    QList<TunnelModel *> starred;
    if (m_service.connected()) {
        const QSet<qint32> &ids = m_list.starredTunnelIDs();
        for (TunnelModel *tunnel : m_store.tunnels()) {
            if (ids.contains(tunnel->id()))
                starred.append(tunnel);
        }
    }
    if (starred.isEmpty()) {
        m_shownTunnels.clear();
        placeInMenu({});
        return;
    }
    // Only the starred ones are sorted: the filters of the tab do not apply.
    starred = m_list.tunnelListQuery().sorted(std::move(starred));
    const qsizetype shown = std::min<qsizetype>(starred.size(), maximumShown);
    QList<QAction *> items { m_separator };
    m_shownTunnels.clear();
    for (qsizetype i = 0; i < shown; ++i) {
        TunnelModel *tunnel = starred.at(i);
        QAction *item = tunnelItem(int(i));
        // A "&" in a name is a character, not a keyboard accelerator.
        item->setText(tunnel->name().replace(u'&', QStringLiteral("&&")));
        item->setChecked(tunnel->isEnabled());
        m_shownTunnels.append(tunnel);
        items.append(item);
    }
    if (starred.size() > shown)
        items.append(m_more);
    placeInMenu(items);
}

QAction *TrayTunnelSection::tunnelItem(int index)
{
    while (m_tunnelItems.size() <= index) {
        auto *item = new QAction(this);
        item->setCheckable(true);
        const int at = int(m_tunnelItems.size());
        connect(item, &QAction::triggered, this, [this, at](bool checked) { toggled(at, checked); });
        m_tunnelItems.append(item);
    }
    return m_tunnelItems.at(index);
}

void TrayTunnelSection::toggled(int index, bool checked)
{
    QAction *item = m_tunnelItems.at(index);
    TunnelModel *tunnel = index < m_shownTunnels.size() ? m_shownTunnels.at(index).data() : nullptr;
    if (!tunnel) {
        item->setChecked(!checked);
        return;
    }
    tunnel->setIsEnabled(checked);
    // The click toggled the item; it shows the service's state until the
    // service reports the change.
    item->setChecked(tunnel->isEnabled());
}

void TrayTunnelSection::placeInMenu(const QList<QAction *> &items)
{
    // Unchanged items stay put, so an open menu does not flicker while the
    // checks follow the service.
    if (items == m_placed)
        return;
    for (QAction *item : std::as_const(m_placed))
        m_menu.removeAction(item);
    m_menu.insertActions(m_before, items);
    m_placed = items;
}
