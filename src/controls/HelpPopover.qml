pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Fusion
import Orvane.Controls

// The popover of a ToolbarHelpIcon: its help text below the symbol, with an
// arrow pointing up at it, shown while the pointer rests on the symbol.
Popup {
    id: root

    required property ToolbarHelpIcon anchor

    readonly property real arrowSize: 10
    // The arrow on the top edge points at the symbol, also when the
    // popover had to slide away from a window edge.
    readonly property real arrowX: opened ? anchor.mapToItem(background, anchor.width / 2, 0).x - arrowSize / 2
                                          : (width - arrowSize) / 2

    objectName: "helpPopover"
    parent: anchor
    visible: anchor.isShowingHelp
    x: (anchor.width - width) / 2
    y: anchor.height + arrowSize / 2
    padding: 10
    contentWidth: 280
    // Near a window edge the popover slides inwards rather than shrink.
    margins: 8
    closePolicy: Popup.NoAutoClose

    contentItem: Label {
        objectName: "helpText"
        text: root.anchor.help
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Theme.footnoteFontSize
    }

    background: Rectangle {
        color: root.anchor.palette.window
        border.color: root.anchor.palette.mid
        radius: Theme.popupRadius

        Rectangle {
            x: root.arrowX
            y: -height / 2
            width: root.arrowSize
            height: root.arrowSize
            rotation: 45
            color: parent.color
            border.color: parent.border.color
        }
        // Hides the arrow's lower half and the border under it.
        Rectangle {
            x: root.arrowX + (root.arrowSize - width) / 2
            y: 1
            width: root.arrowSize * 1.6
            height: root.arrowSize / 2 + 1
            color: parent.color
        }
    }
}
