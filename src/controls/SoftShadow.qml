pragma ComponentBehavior: Bound

import QtQuick

// A soft shadow for a rounded shape of the same size, placed behind it.
// Stacked outlines that grow outwards add up to the full colour near the
// shape and fade away over `blur`; this needs no shader, so it also draws
// with the software renderer. The shape in front must be opaque.
Item {
    id: root

    property real radius: 0
    property real blur: 8
    property real offsetX: 0
    property real offsetY: 0
    property color color: Qt.rgba(0, 0, 0, 0.33)

    readonly property int layerCount: 8

    Repeater {
        model: root.layerCount

        Rectangle {
            required property int index
            readonly property real spread: root.blur * (index + 1) / root.layerCount

            x: root.offsetX - spread
            y: root.offsetY - spread
            width: root.width + 2 * spread
            height: root.height + 2 * spread
            radius: root.radius + spread
            // Half the colour at the shape's edge, as a blurred edge has.
            color: Qt.rgba(root.color.r, root.color.g, root.color.b, root.color.a * 0.6 / root.layerCount)
        }
    }
}
