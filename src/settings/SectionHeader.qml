pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Fusion
import Orvane.Controls

// A section's title, an optional warning symbol that explains itself on
// hover, and a faint rule to the end of the row.
Item {
    id: root

    required property string title
    property string warning: ""

    implicitWidth: heading.width
    implicitHeight: heading.height

    Row {
        id: heading
        spacing: 12

        Label {
            objectName: "sectionTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            // The title size in the regular weight: a bold face would be a
            // second CJK face to load before the first frame, for three words.
            font.pixelSize: Theme.headlineFontSize
        }

        // Built only while there is something to warn about: most sections
        // never have a warning.
        Repeater {
            model: root.warning !== "" ? 1 : 0

            ToolbarHelpIcon {
                objectName: "sectionWarning"
                anchors.verticalCenter: parent.verticalCenter
                symbol: "exclamationmark.triangle"
                iconSize: Theme.headlineFontSize
                controlSize: Theme.headlineFontSize
                help: root.warning
            }
        }
    }

    Rectangle {
        anchors.left: heading.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        height: 1
        color: root.palette.placeholderText
        opacity: 0.25
    }
}
