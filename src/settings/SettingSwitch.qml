import QtQuick
import QtQuick.Controls.Fusion

// A switch that shows a value the model owns: a toggle asks for the new
// value and then follows the model again, so a setting the model refuses
// (a login item that could not be registered) flips back.
Switch {
    id: root

    required property bool value

    signal chosen(bool value)

    checked: value
    Accessible.name: text
    // A screen reader's press flips the switch as a click does.
    Accessible.onPressAction: {
        root.toggle()
        root.toggled()
    }

    onToggled: {
        root.chosen(checked)
        checked = Qt.binding(() => root.value)
    }
}
