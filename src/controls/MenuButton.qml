import QtQuick
import QtQuick.Controls.Fusion

// A button that opens a pull-down menu below itself. The items declared
// inside it (ActionMenuItem, MenuSeparator, ...) fill the menu; pressing
// the button again closes it.
//
// A menu of items made from a model says so with entries and entryDelegate
// instead: those items are built the first time the menu opens. Menu items
// are a noticeable part of building a page, and most menus stay closed.
ActionButton {
    id: root

    default property alias menuContent: popupMenu.contentData
    property alias entries: lazyEntries.model
    property alias entryDelegate: lazyEntries.delegate
    readonly property Menu menu: Menu {
        id: popupMenu
        parent: root
        y: root.height
        // Pressing the button again must close the menu, not reopen it.
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        onAboutToShow: lazyEntries.active = true
    }

    // Held by a property: the default list is the menu's.
    readonly property Instantiator entryMaker: Instantiator {
        id: lazyEntries
        active: false
        onObjectAdded: (index, object) => popupMenu.insertItem(index, object)
        onObjectRemoved: (index, object) => popupMenu.removeItem(object)
    }

    onClicked: popupMenu.visible ? popupMenu.close() : popupMenu.open()
}
