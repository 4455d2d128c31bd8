pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Fusion
import Orvane.Controls

// The modal layer over the whole window: dims everything and shows the
// model's popup content on a raised panel in the middle. Nothing below can
// be clicked, scrolled or hovered while it is up. It fades in and out
// (linear, 0.1 s); the content stays on show while it fades out.
Control {
    id: root

    required property Component content
    // The content on show: the model's, kept until the fade-out is over.
    property Component shownContent: null

    visible: shownContent !== null
    opacity: 0
    padding: 0

    onContentChanged: {
        if (content !== null)
            shownContent = content
        fade.to = content !== null ? 1 : 0
        fade.restart()
    }

    NumberAnimation {
        id: fade
        target: root
        property: "opacity"
        duration: Theme.popupFadeDuration
        easing.type: Easing.Linear
        onFinished: {
            if (root.content === null)
                root.shownContent = null
        }
    }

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
        // only while there is content, and are not built at start. (A
        // Repeater rather than a Loader: Qt 6.4's Loader cannot build the
        // bound components of this file.)
        Repeater {
            model: root.shownContent !== null ? 1 : 0

            // The panel takes the size of the content it loads; shadow and
            // surface are its own children, below the content.
            Loader {
                objectName: "popupPanel"
                anchors.centerIn: parent
                sourceComponent: root.shownContent

                SoftShadow {
                    anchors.fill: parent
                    radius: Theme.popupRadius
                    blur: 16
                    color: Qt.rgba(0, 0, 0, 0.33)
                }
                // A raised surface: in the dark look the window's own colour
                // would melt into the dimmed page.
                Rectangle {
                    anchors.fill: parent
                    radius: Theme.popupRadius
                    color: root.palette.base
                }
            }
        }
    }
}
