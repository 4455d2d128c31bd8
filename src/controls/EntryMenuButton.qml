pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Fusion

// A button that opens a pull-down menu of items made from a model:
// `entries`, each made by `entryDelegate`. The menu and its items are built
// the first time it opens (`menu` is null until then): a menu is a score of
// items, and most stay closed. Pressing the button again closes it. Menus
// whose items are declared inside the button are MenuButtons.
ActionButton {
    id: root

    property var entries: []
    property Component entryDelegate: null
    // Qt.AlignLeft puts the menu under the button's leading edge,
    // Qt.AlignHCenter centres it under the button.
    property int menuAlignment: Qt.AlignLeft
    readonly property Menu menu: menuMaker.object as Menu

    Instantiator {
        id: menuMaker
        active: false

        Menu {
            id: popupMenu
            parent: root
            x: root.menuAlignment === Qt.AlignHCenter ? (root.width - width) / 2 : 0
            y: root.height
            // Pressing the button again must close the menu, not reopen it.
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent

            // Held by a property: the default list is the menu's items.
            readonly property Instantiator entryMaker: Instantiator {
                model: root.entries
                delegate: root.entryDelegate
                onObjectAdded: (index, object) => popupMenu.insertItem(index, object)
                onObjectRemoved: (index, object) => popupMenu.removeItem(object)
            }
        }
    }

    onClicked: {
        menuMaker.active = true
        if (menu.visible)
            menu.close()
        else
            menu.open()
    }
}
