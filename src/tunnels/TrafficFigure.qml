import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Fusion
import Orvane.Controls

// One figure of a tunnel card's traffic row: a symbol, then its value.
RowLayout {
    property alias symbol: icon.symbol
    property alias text: label.text

    spacing: 4

    SymbolIcon {
        id: icon
        Layout.preferredWidth: 11
        Layout.preferredHeight: 11
        color: Qt.rgba(1, 1, 1, 0.87)
    }
    Label {
        id: label
        color: Qt.rgba(1, 1, 1, 0.87)
        font.pixelSize: 12
        maximumLineCount: 1
    }
}
