#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class ServiceMirror;
class TunnelListModel;
class TunnelModel;
class TunnelStore;

// The starred tunnels in the tray menu, each a check item that switches its
// tunnel as the card's switch does. They sit before a given item of the menu
// (the separator above the quits), in the tunnel tab's order, at most
// maximumShown of them and then "更多...". The section is left out of the
// menu while there is no connection or no starred tunnel.
// The tab's filters do not apply. "更多..." shows the window on the tunnel
// page with the star filter set (ViewState::requestTab). The section updates
// once per burst of changes, in a queued step.
//
// A check shows what the service reported, never the click: a click asks
// the service and puts the check straight back until the service's record
// of the tunnel arrives.
class TrayTunnelSection : public QObject {
    Q_OBJECT

public:
    static constexpr int maximumShown = 10;

    TrayTunnelSection(QMenu &menu, QAction *before, const TunnelListModel &list, const TunnelStore &store,
        const ServiceMirror &service, QObject *parent = nullptr);

    // The tunnels' items as the menu holds them now, in order.
    QList<QAction *> tunnelItems() const;
    // Brings the section up to date at once rather than in the queued step.
    void refresh();

Q_SIGNALS:
    // "更多...": the user wants every starred tunnel.
    void moreRequested();

private:
    void scheduleRefresh();
    QAction *tunnelItem(int index);
    void toggled(int index, bool checked);
    void placeInMenu(const QList<QAction *> &items);

    QMenu &m_menu;
    QAction *m_before;
    const TunnelListModel &m_list;
    const TunnelStore &m_store;
    const ServiceMirror &m_service;
    QAction *m_separator;
    QAction *m_more;
    // Items made so far (reused as the list changes) and the tunnel each of
    // the first ones stands for.
    QList<QAction *> m_tunnelItems;
    QList<QPointer<TunnelModel>> m_shownTunnels;
    // What the menu holds of the section, in order.
    QList<QAction *> m_placed;
    bool m_refreshQueued = false;
};
