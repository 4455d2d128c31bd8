import QtQuick

// A borderless button drawn as a ToolbarIconLabel. Callers react to
// `clicked`, name it through `text` (read by screen readers, not drawn) and
// add their own tooltip.
ActionButton {
    id: root

    required property string symbol
    required property real iconSize
    required property real controlSize
    property bool isSpinning: false

    padding: 0
    focusRadius: controlSize / 2
    background: null
    contentItem: ToolbarIconLabel {
        symbol: root.symbol
        iconSize: root.iconSize
        controlSize: root.controlSize
        isSpinning: root.isSpinning
    }
}
