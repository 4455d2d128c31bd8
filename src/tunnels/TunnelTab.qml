pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Fusion
import Orvane.Controls
import Orvane.Tunnels
import Orvane.TunnelViews

// The tunnel tab: the toolbar (create, refresh, sort, filter, search)
// over the grid of tunnel cards, or a line saying why there is none.
//
// The page lives in Orvane.Tunnels, below Orvane.Model, so it cannot name
// LauncherModel (the model depends on the tunnels; the other way round would
// be a cycle in the libraries and in qmllint's types). ContentView hands it
// the parts it needs, typed with this module's types: `tunnels` (the
// TunnelListModel), `actions` (TunnelActions, which the model implements as
// ServiceTunnelActions) and `advancedMode`. So the page is tested with a
// scripted TunnelActions as well as with the real model.
//
// The list model's removes, moves and inserts animate through the grid's
// add, remove, move and displaced transitions (Theme.gridChangeDuration,
// 0.3 s). While motion is reduced the grid has no transitions at all: Qt
// 6.4's item views can leave a removed card on screen when its remove
// transition lasts no time. The scroll bar sits in the trailing 20.
//
// Keyboard: Ctrl+F focuses the search box. Tab reaches the grid; arrows move
// between cards; the focused card shows its buttons as a hovered one does,
// Tab goes on to them, Space switches the tunnel, the Menu key opens the
// context menu. Card buttons take the focus only from the keyboard, so a
// click does not keep a card open after the pointer left.
Item {
    id: root

    required property TunnelListModel tunnels
    required property TunnelActions actions
    // Advanced mode shows the traffic of enabled tunnels on their cards.
    property bool advancedMode: false

    // The grid's geometry: cards of 256 in cells of 272 (16 between
    // columns and rows), inset 16 leading and top, 20 trailing, 11.5 at the
    // bottom. A tab 20 + 272·n wide holds exactly n columns, which the
    // window's width snapping relies on.
    readonly property int cellWidth: 272
    readonly property int cellHeight: 144

    Shortcut {
        sequence: "Ctrl+F"
        onActivated: toolbar.focusSearch()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TunnelToolbar {
            id: toolbar
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 20
            tunnels: root.tunnels
            actions: root.actions
        }

        Item {
            objectName: "content"
            Layout.fillWidth: true
            Layout.fillHeight: true

            Label {
                objectName: "emptyText"
                anchors.centerIn: parent
                visible: !root.tunnels.hasTunnels || root.tunnels.count === 0
                text: root.tunnels.hasTunnels ? "没有符合条件的隧道" : "还没有隧道哦"
                font.pixelSize: Theme.headlineFontSize
                color: Qt.rgba(root.palette.windowText.r, root.palette.windowText.g,
                               root.palette.windowText.b, 0.8)
            }

            GridView {
                id: grid
                objectName: "grid"
                visible: root.tunnels.count > 0
                // The trailing 16 of the last column's cell stays inside the
                // view: (A + 16) / 272 columns for a content width A.
                x: 16
                width: parent.width - 20
                height: parent.height
                topMargin: 16
                bottomMargin: 11.5 - (root.cellHeight - 128)
                cellWidth: root.cellWidth
                cellHeight: root.cellHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                activeFocusOnTab: true
                keyNavigationEnabled: true
                currentIndex: -1
                model: root.tunnels

                ScrollBar.vertical: ScrollBar {
                    parent: grid.parent
                    anchors.top: parent.top
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    policy: ScrollBar.AsNeeded
                }

                onActiveFocusChanged: {
                    if (activeFocus && currentIndex < 0 && count > 0)
                        currentIndex = 0
                }

                delegate: TunnelItemView {
                    id: card
                    objectName: "card " + (tunnel?.id ?? "")
                    actions: root.actions
                    showStats: root.advancedMode && (tunnel?.isEnabled ?? false)
                    onToggleStar: root.tunnels.toggleTunnelStar(tunnel.id)
                    onEditTunnel: root.actions.editTunnel(tunnel)
                    onDeleteTunnel: root.actions.deleteTunnel(tunnel)
                    onContextMenuRequested: position => contextMenu.show(card, position)
                }

                // Without motion there are no transitions at all: a remove
                // transition of no duration can leave its card behind.
                readonly property bool animated: Theme.gridChangeDuration > 0
                add: animated ? addTransition : null
                remove: animated ? removeTransition : null
                displaced: animated ? displacedTransition : null
                move: animated ? moveTransition : null

                Transition {
                    id: addTransition
                    NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.gridChangeDuration; easing.type: Easing.InOutQuad }
                    NumberAnimation { property: "scale"; from: 0.8; to: 1; duration: Theme.gridChangeDuration; easing.type: Easing.InOutQuad }
                }
                Transition {
                    id: removeTransition
                    NumberAnimation { property: "opacity"; to: 0; duration: Theme.gridChangeDuration; easing.type: Easing.InOutQuad }
                    NumberAnimation { property: "scale"; to: 0.8; duration: Theme.gridChangeDuration; easing.type: Easing.InOutQuad }
                }
                Transition {
                    id: displacedTransition
                    NumberAnimation { properties: "x,y"; duration: Theme.gridChangeDuration; easing.type: Easing.InOutQuad }
                    // A card caught in an insert or remove lands whole.
                    NumberAnimation { properties: "opacity,scale"; to: 1; duration: Theme.gridChangeDuration; easing.type: Easing.InOutQuad }
                }
                Transition {
                    id: moveTransition
                    NumberAnimation { properties: "x,y"; duration: Theme.gridChangeDuration; easing.type: Easing.InOutQuad }
                }
            }
        }
    }

    // One context menu for every card, filled for the card it opens on.
    Menu {
        id: contextMenu
        objectName: "contextMenu"

        property TunnelModel tunnel: null
        property bool tunnelStarred: false

        function show(card: TunnelItemView, position: point) {
            tunnel = card.tunnel
            tunnelStarred = card.starred
            popup(card, position.x, position.y)
        }

        // The service may delete the tunnel while the menu is open: the
        // menu then closes, and an item chosen before it does acts on
        // nothing.
        onTunnelChanged: {
            if (tunnel === null)
                close()
        }

        ActionMenuItem {
            objectName: "menu star"
            text: contextMenu.tunnelStarred ? "取消星标" : "添加星标"
            onTriggered: {
                if (contextMenu.tunnel)
                    root.tunnels.toggleTunnelStar(contextMenu.tunnel.id)
            }
        }
        MenuSeparator {}
        ActionMenuItem {
            objectName: "menu edit"
            text: "编辑隧道"
            onTriggered: {
                if (contextMenu.tunnel)
                    root.actions.editTunnel(contextMenu.tunnel)
            }
        }
        ActionMenuItem {
            objectName: "menu delete"
            text: "删除隧道"
            onTriggered: {
                if (contextMenu.tunnel)
                    root.actions.deleteTunnel(contextMenu.tunnel)
            }
        }
    }

    // The copy item is in the menu only for a tunnel with an address: a
    // hidden item would still be a stop for the arrow keys.
    Instantiator {
        model: contextMenu.tunnel && contextMenu.tunnel.connectionAddress !== "" ? 1 : 0
        delegate: ActionMenuItem {
            objectName: "menu copy"
            text: "复制连接信息"
            onTriggered: {
                if (contextMenu.tunnel)
                    root.actions.copyConnection(contextMenu.tunnel)
            }
        }
        onObjectAdded: (index, object) => contextMenu.insertItem(1, object as MenuItem)
        onObjectRemoved: (index, object) => contextMenu.removeItem(object as MenuItem)
    }
}
