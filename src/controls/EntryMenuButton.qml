import QtQuick
import QtQuick.Templates as T
import Orvane.Controls

// A button that opens a pull-down menu of items made from `entries`, each
// an object with the item's `name` (its objectName), `text` and `value`.
// With `entriesCheckable`, the item whose value is `currentValue` shows
// checked. Choosing an item emits `entryTriggered` with its entry.
//
// The menu (EntryMenu.qml) is built from its file the first time the button
// opens it, and `menu` is null until then: a menu is a score of items and
// most stay closed, and a button that names no menu type keeps the style's
// menu, its items and their check marks out of the way to the first frame.
// Pressing the button again closes it. Menus whose items are declared
// inside the button are MenuButtons.
ActionButton {
    id: root

    property var entries: []
    property bool entriesCheckable: false
    property var currentValue
    // The menu opens under the button's leading edge, or centred under it.
    property bool menuCentred: false
    property T.Popup menu: null

    signal entryTriggered(var entry)

    onClicked: {
        if (menu === null)
            menu = Qt.createComponent(Qt.resolvedUrl("EntryMenu.qml")).createObject(root, { button: root })
        if (menu.visible)
            menu.close()
        else
            menu.open()
    }
}
