import QtQuick
import QtQuick.Controls.Fusion
import Orvane.Controls

// The modal layer over the whole window: dims everything and shows the
// model's popup content on a raised panel in the middle. Nothing below can
// be clicked, scrolled or hovered while it is up.
Control {
    id: root

    required property Component content

    visible: content !== null
    padding: 0

    background: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.3)
    }

    contentItem: Item {
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            // It only swallows the pointer; nothing for a screen reader.
            Accessible.ignored: true
            onWheel: wheel => wheel.accepted = true
        }

        // Most sessions never show a popup: the panel and its shadow exist
        // only while there is content, and are not built at start.
        Loader {
            anchors.centerIn: parent
            active: root.content !== null
            sourceComponent: Item {
                objectName: "popupPanel"
                implicitWidth: loader.implicitWidth
                implicitHeight: loader.implicitHeight

                SoftShadow {
                    anchors.fill: parent
                    radius: 6
                    blur: 16
                    color: Qt.rgba(0, 0, 0, 0.33)
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 6
                    color: root.palette.window
                }
                Loader {
                    id: loader
                    anchors.fill: parent
                    sourceComponent: root.content
                }
            }
        }
    }
}
