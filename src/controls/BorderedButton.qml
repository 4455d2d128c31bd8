import QtQuick
import QtQuick.Controls.Fusion
import Orvane.Controls

// A button with a visible frame around its text, for actions that stand on
// their own in a page (the about tab's links). The default button of a
// dialog (the one Return answers) is drawn in the highlight colour.
ActionButton {
    id: root

    property bool isDefault: false

    Accessible.defaultButton: isDefault

    leftPadding: 12
    rightPadding: 12
    topPadding: 4
    bottomPadding: 4
    focusRadius: Theme.buttonRadius

    contentItem: Label {
        text: root.text
        font: root.font
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        opacity: root.enabled ? 1 : 0.4
        color: root.isDefault ? root.palette.highlightedText : root.palette.windowText
    }

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 26
        radius: Theme.buttonRadius
        color: root.isDefault ? (root.down ? Qt.darker(root.palette.highlight, 1.2) : root.palette.highlight)
                              : root.down ? root.palette.mid : root.hovered && root.enabled ? root.palette.midlight
                                                                                             : root.palette.button
        border.width: 1
        border.color: root.isDefault ? Qt.darker(root.palette.highlight, 1.2) : root.palette.mid
    }
}
