import QtQuick
import QtQuick.Controls.Fusion
import Orvane.Controls

// A framed pull-down of the settings tab, titled by the current choice;
// its items are made from `entries` when it first opens. Screen readers
// hear the row's label and the choice.
EntryMenuButton {
    id: root

    required property string label
    required property string title

    implicitWidth: 150
    leftPadding: 10
    rightPadding: 6
    topPadding: 4
    bottomPadding: 4
    focusRadius: Theme.buttonRadius
    text: title
    Accessible.name: label + " " + title

    contentItem: Item {
        Label {
            anchors.left: parent.left
            anchors.right: parent.right
            // Clear of the chevron and 4 beyond.
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            font: root.font
            elide: Text.ElideRight
        }
        SymbolIcon {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            symbol: "chevron.down"
            color: root.palette.windowText
        }
    }

    background: Rectangle {
        implicitHeight: 26
        radius: Theme.buttonRadius
        color: root.down ? root.palette.mid : root.hovered ? root.palette.midlight : root.palette.button
        border.width: 1
        border.color: root.palette.mid
    }
}
