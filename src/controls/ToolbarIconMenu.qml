import QtQuick
import QtQuick.Controls.Fusion

// A pull-down menu drawn as a ToolbarIconLabel, without a menu arrow. The
// items declared inside it (MenuItem, MenuSeparator, ...) fill the menu,
// which opens below the symbol.
AbstractButton {
    id: root

    required property string symbol
    required property real iconSize
    required property real controlSize
    property bool reduceMotion: false

    default property alias menuContent: popupMenu.contentData
    readonly property Menu menu: Menu {
        id: popupMenu
        parent: root
        y: root.height
        // Pressing the symbol again must close the menu, not reopen it.
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
    }

    padding: 0
    background: null
    contentItem: ToolbarIconLabel {
        symbol: root.symbol
        iconSize: root.iconSize
        controlSize: root.controlSize
        reduceMotion: root.reduceMotion
    }

    onClicked: popupMenu.visible ? popupMenu.close() : popupMenu.open()
}
