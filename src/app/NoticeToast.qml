pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Fusion
import Orvane.Controls

// A short confirmation at the top of the window. The model sets the message
// and clears it again; the toast keeps the last text while it fades out.
Control {
    id: root

    required property string message
    property real maximumWidth: 400

    property string shownMessage: message

    onMessageChanged: {
        if (message !== "")
            shownMessage = message
    }

    opacity: message !== "" ? 1 : 0
    visible: opacity > 0
    Behavior on opacity {
        NumberAnimation { duration: Theme.toastFadeDuration; easing.type: Easing.InOutQuad }
    }

    implicitHeight: 36
    leftPadding: 14
    rightPadding: 14

    // Icon, text and shadow are built with the first message rather than at
    // start; the last text stays while the toast fades out. (Repeaters
    // rather than Loaders: Qt 6.4's Loader cannot build the bound components
    // of this file.)
    readonly property bool built: shownMessage !== ""

    contentItem: Row {
        spacing: 6

        Repeater {
            model: root.built ? 1 : 0

            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                symbol: "checkmark.circle.fill"
                color: root.palette.windowText
            }
        }

        Repeater {
            model: root.built ? 1 : 0

            Label {
                objectName: "noticeText"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, root.maximumWidth - root.leftPadding - root.rightPadding - 22)
                text: root.shownMessage
                textFormat: Text.PlainText
                // The regular weight, as the status banner has it.
                font.pixelSize: Theme.bodyFontSize
                maximumLineCount: 1
                elide: Text.ElideMiddle
            }
        }
    }

    background: Item {
        Repeater {
            model: root.built ? 1 : 0

            Item {
                anchors.fill: parent

                SoftShadow {
                    anchors.fill: parent
                    radius: Theme.toastRadius
                    blur: 8
                    offsetY: 3
                    color: Qt.rgba(0, 0, 0, 0.2)
                }
                Rectangle {
                    anchors.fill: parent
                    radius: Theme.toastRadius
                    color: root.palette.base
                    border.width: 1
                    border.color: Qt.rgba(root.palette.placeholderText.r, root.palette.placeholderText.g,
                                          root.palette.placeholderText.b, root.palette.placeholderText.a * 0.25)
                }
            }
        }
    }
}
