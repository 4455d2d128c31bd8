import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Fusion
import Orvane.Controls

// A section's title, an optional warning symbol that explains itself on
// hover, and a faint rule to the end of the row.
RowLayout {
    id: root

    required property string title
    property string warning: ""

    spacing: 12

    Label {
        objectName: "sectionTitle"
        text: root.title
        font.pixelSize: Theme.headlineFontSize
        font.bold: true
    }

    ToolbarHelpIcon {
        objectName: "sectionWarning"
        visible: root.warning !== ""
        symbol: "exclamationmark.triangle"
        iconSize: Theme.headlineFontSize
        controlSize: Theme.headlineFontSize
        help: root.warning
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: root.palette.placeholderText
        opacity: 0.25
    }
}
