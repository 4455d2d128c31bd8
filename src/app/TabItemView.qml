import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Fusion
import Orvane.Controls

// One page button of the sidebar: symbol and title in a capsule, tinted
// while its page is the current one and, fainter, while hovered.
AbstractButton {
    id: root

    enum Tabs { Tunnel, Log, Settings, About }

    required property string title
    required property string symbol
    required property int target
    required property int current
    property bool reduceMotion: false

    readonly property color tint: palette.placeholderText

    text: title
    hoverEnabled: true
    implicitHeight: 44
    leftPadding: 16
    rightPadding: 16

    contentItem: RowLayout {
        spacing: 12
        opacity: root.enabled ? 1 : 0.4

        SymbolIcon {
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            symbol: root.symbol
            color: root.palette.windowText
        }

        Label {
            Layout.fillWidth: true
            text: root.title
            font.pixelSize: 16
            elide: Text.ElideRight
        }
    }

    background: Rectangle {
        id: capsule
        objectName: "capsule"

        radius: height / 2
        color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0)

        states: [
            State {
                name: "current"
                when: root.current === root.target
                PropertyChanges {
                    target: capsule
                    color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, root.tint.a * 0.15)
                }
            },
            State {
                name: "hovered"
                when: root.hovered && root.enabled
                PropertyChanges {
                    target: capsule
                    color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, root.tint.a * 0.09)
                }
            }
        ]

        transitions: [
            Transition {
                from: ""
                to: "hovered"
                reversible: true
                enabled: !root.reduceMotion
                ColorAnimation { duration: 250 }
            },
            Transition {
                enabled: !root.reduceMotion
                ColorAnimation { duration: 200 }
            }
        ]
    }
}
