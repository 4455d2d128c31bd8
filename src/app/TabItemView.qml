import QtQuick
import QtQuick.Controls.Fusion
import Orvane.Controls

// One tab button of the sidebar: symbol and title in a capsule, tinted
// while its tab is the current one and, fainter, while hovered. Screen
// readers hear the current tab's button as selected and checked. Target
// and current are values of ViewState.Tabs.
ActionButton {
    id: root

    required property string title
    required property string symbol
    required property int target
    required property int current

    readonly property bool isCurrent: current === target
    readonly property color tint: palette.placeholderText
    // How much of the tint the capsule shows: set by the states below.
    property real tintStrength: 0

    text: title
    implicitHeight: 44
    leftPadding: 16
    rightPadding: 16
    focusRadius: height / 2

    Accessible.selectable: true
    Accessible.selected: isCurrent
    // The button itself is not checkable, so a click can never switch its
    // tab off. When a screen reader turns accessibility on, Qt copies the
    // button's own check state (none) onto these two: put the tab's back.
    Accessible.checkable: true
    Accessible.checked: isCurrent
    Accessible.onCheckableChanged: Accessible.checkable = true
    Accessible.onCheckedChanged: {
        if (Accessible.checked !== isCurrent)
            Accessible.checked = Qt.binding(() => root.isCurrent)
    }

    contentItem: Row {
        spacing: 12
        opacity: root.enabled ? 1 : 0.4

        SymbolIcon {
            width: 20
            height: 20
            anchors.verticalCenter: parent.verticalCenter
            symbol: root.symbol
            color: root.palette.windowText
        }

        Label {
            width: parent.width - 32
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            font.pixelSize: Theme.headlineFontSize
            elide: Text.ElideRight
        }
    }

    states: [
        State {
            name: "current"
            when: root.isCurrent
            PropertyChanges {
                target: root
                tintStrength: 0.15
            }
        },
        State {
            name: "hovered"
            when: root.hovered && root.enabled
            PropertyChanges {
                target: root
                tintStrength: 0.09
            }
        }
    ]

    transitions: [
        Transition {
            from: ""
            to: "hovered"
            reversible: true
            NumberAnimation { property: "tintStrength"; duration: Theme.tabHoverDuration }
        },
        Transition {
            NumberAnimation { property: "tintStrength"; duration: Theme.tabChangeDuration }
        }
    ]

    // Only the tint's alpha changes, so fading the strength looks the same
    // as fading the colour.
    background: Rectangle {
        objectName: "capsule"
        radius: height / 2
        color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, root.tint.a * root.tintStrength)
    }
}
