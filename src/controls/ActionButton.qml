import QtQuick
import QtQuick.Controls.Fusion
import Orvane.Controls
import "ButtonActivation.js" as ButtonActivation

// The base of every clickable item of the launcher's views. A click, Space
// or Return while it has the keyboard focus, and the press action of a
// screen reader all perform the same `clicked`; a ring shows where the
// keyboard focus is. `text` is the name assistive technology reads, also
// for buttons that draw only a symbol. Subclasses bring their own look
// (contentItem, background).
//
// Why: Qt 6.4's buttons list a press action for assistive technology but
// ignore it, and answer Space only. So every clickable item is built on this
// (ToolbarIconButton, MenuButton and ToolbarIconMenu, BorderedButton,
// TabItemView, the status banner, the window buttons). A checkable button
// toggles on each route as on a click, and a disabled one refuses them all
// (Qt's own fallback would flip a disabled check box). Give every button a
// `text`; the look decides whether it shows. Menu items are ActionMenuItems
// (the menu handles their keys; the item adds the press action). An item
// that only swallows the pointer (the popup layer's blocker, the window's
// resize edges) says so with `Accessible.ignored: true`. tst_mainwindow
// walks the main window's accessibility tree on every page and fails on a
// control without a name, without a working press action, or missing from
// the tree.
AbstractButton {
    id: root

    // The focus ring follows the control's shape: round controls pass half
    // their size.
    property real focusRadius: Theme.popupRadius

    focusPolicy: Qt.StrongFocus
    hoverEnabled: true

    Accessible.name: text
    Accessible.onPressAction: ButtonActivation.activate(root)

    // A checkable button lists the toggle action by itself; Qt looks for
    // this function when nothing else takes it.
    function accessibleToggleAction() {
        if (checkable)
            ButtonActivation.activate(root)
    }

    // Space is the button's own; Return and Enter act once per press, not
    // on every repeat of a held key.
    Keys.onReturnPressed: event => {
        if (!event.isAutoRepeat)
            ButtonActivation.activate(root)
    }
    Keys.onEnterPressed: event => {
        if (!event.isAutoRepeat)
            ButtonActivation.activate(root)
    }

    // Shown only for focus that came from the keyboard (Tab, arrows,
    // shortcuts), never after a click.
    Rectangle {
        objectName: "focusRing"
        anchors.fill: parent
        z: 100
        visible: root.visualFocus
        color: "transparent"
        radius: root.focusRadius
        border.width: 2
        border.color: root.palette.highlight
    }
}
