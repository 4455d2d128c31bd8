pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Fusion
import Orvane.Controls
import Orvane.Tunnels
import Orvane.TunnelViews

// The tunnel tab's toolbar: the title, create and refresh, the sort and
// filter menus, and the search field. The refresh button waits for the
// service's answer and shows it before it can be pressed again.
RowLayout {
    id: root

    required property TunnelListModel tunnels
    required property TunnelActions actions

    // Ctrl+F on the tab.
    function focusSearch() {
        searchField.forceActiveFocus(Qt.ShortcutFocusReason)
    }

    objectName: "toolbar"
    spacing: 8

    TunnelReload {
        id: reload
        actions: root.actions
    }

    Label {
        objectName: "title"
        Layout.preferredHeight: 32
        Layout.rightMargin: 8
        verticalAlignment: Text.AlignVCenter
        text: "隧道"
        font.pixelSize: Theme.titleFontSize
        font.bold: true
    }

    ToolbarIconButton {
        objectName: "createButton"
        symbol: "plus"
        text: "创建隧道"
        iconSize: 16
        controlSize: 32
        ToolTip.visible: hovered
        ToolTip.delay: 500
        ToolTip.text: text
        onClicked: root.actions.createTunnel()
    }

    ToolbarIconButton {
        objectName: "refreshButton"
        symbol: reload.reloadSucceeded ? "checkmark" : "arrow.clockwise"
        text: "刷新隧道列表"
        iconSize: 16
        controlSize: 32
        isSpinning: reload.reloading
        enabled: !reload.reloading && !reload.reloadSucceeded
        ToolTip.visible: hovered
        ToolTip.delay: 500
        ToolTip.text: text
        onClicked: reload.start()
    }

    ToolbarIconMenu {
        id: sortMenu
        objectName: "sortMenu"
        symbol: "arrow.up.arrow.down"
        text: "排序"
        iconSize: 16
        controlSize: 32
        ToolTip.visible: hovered && !menu.visible
        ToolTip.delay: 500
        ToolTip.text: text

        Repeater {
            model: [
                { text: "隧道名", field: TunnelListOptions.Name },
                { text: "创建时间", field: TunnelListOptions.Id },
                { text: "节点", field: TunnelListOptions.Node },
                { text: "类型", field: TunnelListOptions.Type }
            ]

            ActionMenuItem {
                required property var modelData
                objectName: "sort " + modelData.text
                text: modelData.text
                checkable: true
                checked: root.tunnels.tunnelSortField === modelData.field
                // Choosing the current field keeps it: one is always checked.
                onTriggered: {
                    root.tunnels.tunnelSortField = modelData.field
                    checked = Qt.binding(() => root.tunnels.tunnelSortField === modelData.field)
                }
            }
        }
        MenuSeparator {}
        ActionMenuItem {
            objectName: "sort 倒序排序"
            text: "倒序排序"
            checkable: true
            checked: root.tunnels.tunnelSortDescending
            // The model decides, not the click's own toggle.
            onTriggered: {
                root.tunnels.tunnelSortDescending = !root.tunnels.tunnelSortDescending
                checked = Qt.binding(() => root.tunnels.tunnelSortDescending)
            }
        }
        ActionMenuItem {
            objectName: "sort 星标置顶"
            text: "星标置顶"
            checkable: true
            checked: root.tunnels.tunnelSortStarredFirst
            // The model decides, not the click's own toggle.
            onTriggered: {
                root.tunnels.tunnelSortStarredFirst = !root.tunnels.tunnelSortStarredFirst
                checked = Qt.binding(() => root.tunnels.tunnelSortStarredFirst)
            }
        }
    }

    Item {
        Layout.fillWidth: true
    }

    ToolbarIconMenu {
        id: filterMenu
        objectName: "filterMenu"
        symbol: root.tunnels.isTunnelFilterActive ? "line.3.horizontal.decrease.circle.fill"
                                                  : "line.3.horizontal.decrease"
        iconSize: root.tunnels.isTunnelFilterActive ? 18 : 20
        text: "筛选"
        controlSize: 32
        readonly property MenuSeparator clearSeparator: MenuSeparator {}
        ToolTip.visible: hovered && !menu.visible
        ToolTip.delay: 500
        ToolTip.text: text

        Repeater {
            model: [
                { text: "已启动", value: TunnelListOptions.Enabled },
                { text: "未启动", value: TunnelListOptions.Disabled }
            ]

            ActionMenuItem {
                required property var modelData
                objectName: "filter " + modelData.text
                text: modelData.text
                checkable: true
                checked: root.tunnels.tunnelStateFilter === modelData.value
                // Choosing the chosen value again shows every state.
                onTriggered: {
                    root.tunnels.tunnelStateFilter = root.tunnels.tunnelStateFilter === modelData.value
                            ? TunnelListOptions.All : modelData.value
                    checked = Qt.binding(() => root.tunnels.tunnelStateFilter === modelData.value)
                }
            }
        }
        ActionMenuItem {
            objectName: "filter 星标"
            text: "星标"
            checkable: true
            checked: root.tunnels.tunnelStarFilter
            // The model decides, not the click's own toggle.
            onTriggered: {
                root.tunnels.tunnelStarFilter = !root.tunnels.tunnelStarFilter
                checked = Qt.binding(() => root.tunnels.tunnelStarFilter)
            }
        }
        MenuSeparator {}
        Repeater {
            model: [
                { text: "TCP / UDP", value: TunnelListOptions.TcpUdp },
                { text: "HTTP(S)", value: TunnelListOptions.Http },
                { text: "其他类型", value: TunnelListOptions.Other }
            ]

            ActionMenuItem {
                required property var modelData
                objectName: "filter " + modelData.text
                text: modelData.text
                checkable: true
                checked: root.tunnels.tunnelTypeFilter === modelData.value
                onTriggered: {
                    root.tunnels.tunnelTypeFilter = root.tunnels.tunnelTypeFilter === modelData.value
                            ? TunnelListOptions.All : modelData.value
                    checked = Qt.binding(() => root.tunnels.tunnelTypeFilter === modelData.value)
                }
            }
        }
    }

    // "清除筛选" and its separator are in the menu only while a filter
    // is on: a hidden item would still be a stop for the arrow keys.
    Instantiator {
        model: root.tunnels.isTunnelFilterActive ? 1 : 0
        delegate: ActionMenuItem {
            objectName: "filter 清除筛选"
            text: "清除筛选"
            onTriggered: root.tunnels.clearTunnelFilters()
        }
        onObjectAdded: (index, object) => {
            filterMenu.menu.addItem(filterMenu.clearSeparator)
            filterMenu.menu.addItem(object as MenuItem)
        }
        onObjectRemoved: (index, object) => {
            filterMenu.menu.removeItem(object as MenuItem)
            // Taken, not removed: removing destroys the item.
            filterMenu.menu.takeItem(filterMenu.menu.count - 1)
        }
    }

    RowLayout {
        objectName: "searchBox"
        Layout.preferredWidth: 200
        Layout.maximumWidth: 200
        spacing: 4

        TextField {
            id: searchField
            objectName: "searchField"
            Layout.fillWidth: true
            placeholderText: "过滤..."
            text: root.tunnels.tunnelFilter
            Accessible.name: "过滤..."
            onTextEdited: root.tunnels.tunnelFilter = text
        }

        ActionButton {
            objectName: "clearSearchButton"
            visible: root.tunnels.tunnelFilter !== ""
            text: "清除过滤"
            padding: 0
            focusRadius: width / 2
            implicitWidth: 16
            implicitHeight: 16
            background: null
            contentItem: SymbolIcon {
                symbol: "xmark.circle.fill"
                color: Theme.placeholderText
            }
            ToolTip.visible: hovered
            ToolTip.delay: 500
            ToolTip.text: text
            onClicked: root.tunnels.tunnelFilter = ""
        }
    }
}
