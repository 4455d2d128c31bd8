import QtQuick
import QtQuick.Controls.Fusion

// A tooltip for text that comes from outside the launcher (names, notes,
// addresses): drawn as written. The style's tooltip takes its text as
// markup when it looks like markup, which loses characters and can make
// the launcher fetch an image named in it.
ToolTip {
    id: root

    delay: 500
    contentItem: Text {
        text: root.text
        textFormat: Text.PlainText
        font: root.font
        wrapMode: Text.Wrap
        color: root.palette.toolTipText
    }
}
