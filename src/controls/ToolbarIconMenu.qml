import QtQuick

// A pull-down menu drawn as a ToolbarIconLabel, without a menu arrow. The
// items declared inside it (ActionMenuItem, MenuSeparator, ...) fill the
// menu, which opens below the symbol.
MenuButton {
    id: root

    required property string symbol
    required property real iconSize
    required property real controlSize

    padding: 0
    focusRadius: controlSize / 2
    background: null
    contentItem: ToolbarIconLabel {
        symbol: root.symbol
        iconSize: root.iconSize
        controlSize: root.controlSize
    }
}
