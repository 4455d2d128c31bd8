import QtQuick
import Orvane.Controls

// The raised, rounded surface of the sidebar and the status banner: a fill
// with a soft vertical sheen, a hairline just inside the edge and a shadow.
Item {
    id: root

    required property color fill
    // Opacity of the white at the top and of the black at the bottom.
    required property real sheen
    required property real shade

    readonly property real radius: Theme.panelRadius

    SoftShadow {
        anchors.fill: parent
        radius: root.radius
        blur: 12
        offsetY: 4
        color: Qt.rgba(0, 0, 0, Theme.dark ? 0.28 : 0.12)
    }

    // The fill with the sheen and the shade laid over it, in one shape.
    Rectangle {
        anchors.fill: parent
        radius: root.radius
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.tint(root.fill, Qt.rgba(1, 1, 1, root.sheen)) }
            GradientStop { position: 0.5; color: root.fill }
            GradientStop { position: 1; color: Qt.tint(root.fill, Qt.rgba(0, 0, 0, root.shade)) }
        }
        border.width: 1
        border.color: Theme.dark ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(0, 0, 0, 0.1)
    }
}
