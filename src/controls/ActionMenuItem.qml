import QtQuick
import QtQuick.Controls.Fusion
import "ButtonActivation.js" as ButtonActivation

// An item of our menus. The menu itself handles the keys (arrows, Space,
// Return); this adds the press action of screen readers, which a plain
// MenuItem lists but ignores.
MenuItem {
    id: root

    Accessible.name: text

    // Items also carry names from outside (log sources), which the style's
    // label would take as markup.
    contentItem: Text {
        leftPadding: !root.mirrored && root.checkable && root.indicator ? root.indicator.width + root.spacing : 0
        rightPadding: root.mirrored && root.checkable && root.indicator ? root.indicator.width + root.spacing : 0
        text: root.text
        textFormat: Text.PlainText
        font: root.font
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        color: root.down || root.highlighted ? root.palette.highlightedText : root.palette.text
    }
    Accessible.onPressAction: ButtonActivation.activate(root)

    // A check item lists the toggle action by itself; Qt looks for this
    // function when nothing else takes it.
    function accessibleToggleAction() {
        if (checkable)
            ButtonActivation.activate(root)
    }
}
