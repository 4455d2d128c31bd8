import QtQuick
import Orvane.Controls

// The look shared by the small icon controls of the tabs: a symbol centred
// in a square hit area, with a faint round highlight while the pointer is
// over it. A disabled control (this item's `enabled` follows its parent)
// never shows the highlight. It takes no clicks itself: the button or menu
// around it does.
Item {
    id: root

    required property string symbol
    required property real iconSize
    required property real controlSize
    property bool isSpinning: false
    readonly property bool isHovering: hover.hovered

    readonly property color foreground: palette.windowText

    implicitWidth: controlSize
    implicitHeight: controlSize

    Rectangle {
        objectName: "highlight"
        anchors.fill: parent
        radius: width / 2
        color: Qt.rgba(root.foreground.r, root.foreground.g, root.foreground.b,
                       root.isHovering && root.enabled ? 0.1 : 0)

        Behavior on color {
            ColorAnimation { duration: Theme.iconHighlightDuration; easing.type: Easing.OutQuad }
        }
    }

    SymbolIcon {
        id: icon
        objectName: "symbol"
        anchors.centerIn: parent
        width: root.iconSize
        height: root.iconSize
        symbol: root.symbol
        color: root.foreground
        opacity: root.enabled ? 1 : 0.35
    }

    HoverHandler {
        id: hover
    }

    // One turn every 0.7 s while spinning; when spinning stops the symbol
    // finishes its turn and comes to rest upright.
    NumberAnimation {
        target: icon
        property: "rotation"
        from: 0
        to: 360
        duration: 700
        loops: Animation.Infinite
        running: root.isSpinning
    }

    NumberAnimation {
        id: settle
        target: icon
        property: "rotation"
        to: 360
        duration: Theme.iconSettleDuration
        easing.type: Easing.InOutQuad
        onFinished: icon.rotation = 0
    }

    onIsSpinningChanged: {
        if (isSpinning)
            settle.stop()
        else
            settle.restart()
    }
}
