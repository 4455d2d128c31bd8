import QtQuick
import QtQuick.Controls.Fusion

// A borderless button drawn as a ToolbarIconLabel. Callers react to
// `clicked` and add their own tooltip and accessible name.
AbstractButton {
    id: root

    required property string symbol
    required property real iconSize
    required property real controlSize
    property bool isSpinning: false
    property bool reduceMotion: false

    padding: 0
    background: null
    contentItem: ToolbarIconLabel {
        symbol: root.symbol
        iconSize: root.iconSize
        controlSize: root.controlSize
        isSpinning: root.isSpinning
        reduceMotion: root.reduceMotion
    }
}
