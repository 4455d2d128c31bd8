pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Fusion
import Orvane.Controls

// A help symbol that explains a setting: its text shows in a popover below
// the symbol for as long as the pointer rests on it; no click needed.
ToolbarIconLabel {
    id: root

    required property string help
    readonly property bool isShowingHelp: isHovering

    Accessible.name: help

    // The popover, once the help was first asked for.
    readonly property Popup popover: popoverMaker.object as Popup

    // Built the first time the pointer rests on the symbol: a page has
    // several of these, and most are never hovered.
    Instantiator {
        id: popoverMaker
        active: false
        delegate: Popup {
            id: popover
            objectName: "helpPopover"
            parent: root

            readonly property real arrowSize: 10
            // The arrow on the top edge points at the symbol, also when the
            // popover had to slide away from a window edge.
            readonly property real arrowX: opened ? root.mapToItem(background, root.width / 2, 0).x - arrowSize / 2
                                                  : (width - arrowSize) / 2

            visible: root.isShowingHelp
            x: (root.width - width) / 2
            y: root.height + arrowSize / 2
            padding: 10
            contentWidth: 280
            // Near a window edge the popover slides inwards rather than shrink.
            margins: 8
            closePolicy: Popup.NoAutoClose

            contentItem: Label {
                objectName: "helpText"
                text: root.help
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.footnoteFontSize
            }

            background: Rectangle {
                color: root.palette.window
                border.color: root.palette.mid
                radius: Theme.popupRadius

                Rectangle {
                    x: popover.arrowX
                    y: -height / 2
                    width: popover.arrowSize
                    height: popover.arrowSize
                    rotation: 45
                    color: parent.color
                    border.color: parent.border.color
                }
                // Hides the arrow's lower half and the border under it.
                Rectangle {
                    x: popover.arrowX + (popover.arrowSize - width) / 2
                    y: 1
                    width: popover.arrowSize * 1.6
                    height: popover.arrowSize / 2 + 1
                    color: parent.color
                }
            }
        }
    }
    onIsShowingHelpChanged: if (isShowingHelp) popoverMaker.active = true
}
