import QtQuick
import Orvane.Controls

// The switch at the top of a tunnel card, in the card's white tint: a
// translucent white groove, stronger while on, and a white knob. It takes
// no focus of its own: Space on the card flips it.
ModelSwitch {
    id: root

    width: 36
    height: 20
    padding: 0
    focusPolicy: Qt.NoFocus
    // No label: the style's text item would be built for nothing.
    contentItem: null
    indicator: Rectangle {
        implicitWidth: 36
        implicitHeight: 20
        x: root.leftPadding
        y: (root.height - height) / 2
        radius: height / 2
        color: Qt.rgba(1, 1, 1, root.checked ? 0.75 : 0.25)

        Rectangle {
            width: 16
            height: 16
            x: root.checked ? parent.width - width - 2 : 2
            y: 2
            radius: 8
            color: "white"
            border.width: 0.5
            border.color: Qt.rgba(0, 0, 0, 0.2)

            Behavior on x {
                NumberAnimation { duration: Theme.cardDetailDuration; easing.type: Easing.InOutQuad }
            }
        }
    }
}
