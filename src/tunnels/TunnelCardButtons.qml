pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Fusion
import Orvane.Controls

// The buttons a tunnel card shows while the pointer is over it: star,
// delete, edit and copy the connection. The card decides what each does.
RowLayout {
    id: root

    required property bool starred
    // The last copy worked and the pointer has not left the card since.
    required property bool copied
    // Only a tunnel with a connection address has something to copy.
    required property bool copyable

    signal toggleStar()
    signal deleteTunnel()
    signal editTunnel()
    signal copyConnection()

    spacing: 6

    CardButton {
        objectName: "starButton"
        symbol: root.starred ? "star.fill" : "star"
        text: root.starred ? "取消星标" : "添加星标"
        onClicked: root.toggleStar()
    }
    CardButton {
        objectName: "deleteButton"
        symbol: "trash"
        text: "删除"
        onClicked: root.deleteTunnel()
    }
    CardButton {
        objectName: "editButton"
        symbol: "pencil"
        text: "编辑"
        onClicked: root.editTunnel()
    }
    CardButton {
        objectName: "copyButton"
        visible: root.copyable
        symbol: root.copied ? "checkmark" : "doc.on.doc"
        text: root.copied ? "已复制" : "复制连接信息"
        onClicked: root.copyConnection()
    }

    // A small white symbol button whose tooltip repeats its name.
    component CardButton: ToolbarIconButton {
        id: button

        iconSize: 14
        controlSize: 22
        palette.windowText: "white"
        // Reached with Tab; a click must not keep the focus, or the card
        // would stay open after the pointer left.
        focusPolicy: Qt.TabFocus
        ToolTip.visible: button.hovered
        ToolTip.delay: 500
        ToolTip.text: button.text
    }
}
