import QtQuick
import QtQuick.Controls.Fusion
import "ButtonActivation.js" as ButtonActivation

// A switch that shows a value the model owns. Every way to flip it (the
// pointer, Space, a screen reader's press and toggle actions, `flip()`)
// asks for the new value through `chosen` and then follows the model
// again, so a value the model refuses or has not taken yet (a login item
// that could not be registered, a tunnel the service has not reported
// back) never shows.
Switch {
    id: root

    required property bool value

    signal chosen(bool value)

    // What a click does, for the routes that are not one.
    function flip() {
        ButtonActivation.activate(root)
    }

    checked: value
    Accessible.name: text
    Accessible.onPressAction: root.flip()

    // Qt looks for this function for the toggle action; without it the
    // action writes `checked` past the model.
    function accessibleToggleAction() {
        root.flip()
    }

    onToggled: {
        root.chosen(checked)
        checked = Qt.binding(() => root.value)
    }
}
