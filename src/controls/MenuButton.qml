import QtQuick
import QtQuick.Controls.Fusion

// A button that opens a pull-down menu below itself. The items declared
// inside it (ActionMenuItem, MenuSeparator, ...) fill the menu; pressing
// the button again closes it. A menu made from a model is an
// EntryMenuButton, which builds it only when it first opens.
ActionButton {
    id: root

    default property alias menuContent: popupMenu.contentData
    readonly property Menu menu: Menu {
        id: popupMenu
        parent: root
        y: root.height
        // Pressing the button again must close the menu, not reopen it.
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
    }

    onClicked: popupMenu.visible ? popupMenu.close() : popupMenu.open()
}
