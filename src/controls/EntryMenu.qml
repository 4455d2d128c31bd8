pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Fusion
import Orvane.Controls

// The pull-down menu of an EntryMenuButton: one ActionMenuItem per entry,
// kept in step with the button's entries.
Menu {
    id: root

    required property EntryMenuButton button

    parent: button
    x: button.menuCentred ? (button.width - width) / 2 : 0
    y: button.height
    // Pressing the button again must close the menu, not reopen it.
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent

    // Held by a property: the default list is the menu's items.
    readonly property Instantiator entryMaker: Instantiator {
        model: root.button.entries
        onObjectAdded: (index, object) => root.insertItem(index, object)
        onObjectRemoved: (index, object) => root.removeItem(object)

        delegate: ActionMenuItem {
            id: item

            required property var modelData

            objectName: modelData.name
            text: modelData.text
            checkable: root.button.entriesCheckable
            checked: checkable && root.button.currentValue === modelData.value
            onTriggered: {
                root.button.entryTriggered(item.modelData)
                // A click toggled the check mark by itself: the model
                // decides it again.
                checked = Qt.binding(() => item.checkable && root.button.currentValue === item.modelData.value)
            }
        }
    }
}
