import QtQuick
import Orvane.Controls

// The question mark beside a setting that explains it on hover, in the size
// every row of the settings tab uses.
ToolbarHelpIcon {
    symbol: "questionmark.circle"
    iconSize: 16
    controlSize: 32
}
