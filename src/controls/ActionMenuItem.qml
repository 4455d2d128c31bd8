import QtQuick
import QtQuick.Controls.Fusion
import "ButtonActivation.js" as ButtonActivation

// An item of our menus. The menu itself handles the keys (arrows, Space,
// Return); this adds the press action of screen readers, which a plain
// MenuItem lists but ignores.
MenuItem {
    id: root

    Accessible.name: text
    Accessible.onPressAction: ButtonActivation.activate(root)

    // A check item lists the toggle action by itself; Qt looks for this
    // function when nothing else takes it.
    function accessibleToggleAction() {
        if (checkable)
            ButtonActivation.activate(root)
    }
}
