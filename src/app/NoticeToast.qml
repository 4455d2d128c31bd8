import QtQuick
import QtQuick.Controls.Fusion
import Orvane.Controls

// A short confirmation at the top of the window. The model sets the message
// and clears it again; the toast keeps the last text while it fades out.
Control {
    id: root

    required property string message
    property bool reduceMotion: false
    property real maximumWidth: 400

    property string shownMessage: message

    onMessageChanged: {
        if (message !== "")
            shownMessage = message
    }

    opacity: message !== "" ? 1 : 0
    visible: opacity > 0
    Behavior on opacity {
        enabled: !root.reduceMotion
        NumberAnimation { duration: 300; easing.type: Easing.InOutQuad }
    }

    implicitHeight: 36
    leftPadding: 14
    rightPadding: 14

    // Icon, text and shadow are built with the first message rather than at
    // start; the last text stays while the toast fades out.
    readonly property bool built: shownMessage !== ""

    contentItem: Loader {
        active: root.built
        sourceComponent: Row {
            spacing: 6

            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                symbol: "checkmark.circle.fill"
                color: root.palette.windowText
            }

            Label {
                id: label
                objectName: "noticeText"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, root.maximumWidth - root.leftPadding - root.rightPadding - 22)
                text: root.shownMessage
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.Medium
                maximumLineCount: 1
                elide: Text.ElideMiddle
            }
        }
    }

    background: Loader {
        active: root.built
        sourceComponent: Item {
            SoftShadow {
                anchors.fill: parent
                radius: 9
                blur: 8
                offsetY: 3
                color: Qt.rgba(0, 0, 0, 0.2)
            }
            Rectangle {
                anchors.fill: parent
                radius: 9
                color: root.palette.base
                border.width: 1
                border.color: Qt.rgba(root.palette.placeholderText.r, root.palette.placeholderText.g,
                                      root.palette.placeholderText.b, root.palette.placeholderText.a * 0.25)
            }
        }
    }
}
