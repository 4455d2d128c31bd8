import QtQuick
import QtQuick.Templates as T
import Orvane.Controls
import "ButtonActivation.js" as ButtonActivation

// A switch that shows a value the model owns. Every way to flip it (the
// pointer, Space, a screen reader's press and toggle actions, `flip()`)
// asks for the new value through `chosen` and then follows the model
// again, so a value the model refuses or has not taken yet (a login item
// that could not be registered, a tunnel the service has not reported
// back) never shows.
//
// It draws itself, a groove and a knob, rather than taking the style's
// switch: that one is a score of items and gradients per switch, and the
// settings tab shows several of them in its first frame.
T.Switch {
    id: root

    required property bool value

    signal chosen(bool value)

    // What a click does, for the routes that are not one.
    function flip() {
        ButtonActivation.activate(root)
    }

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    padding: 6
    spacing: 6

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

    indicator: Rectangle {
        implicitWidth: 40
        implicitHeight: 16
        x: root.text ? (root.mirrored ? root.width - width - root.rightPadding : root.leftPadding)
                     : root.leftPadding + (root.availableWidth - width) / 2
        y: root.topPadding + (root.availableHeight - height) / 2
        radius: height / 2
        opacity: root.enabled ? 1 : 0.4
        color: root.checked ? root.palette.highlight : root.palette.mid
        border.width: root.visualFocus ? 2 : 1
        border.color: root.visualFocus ? root.palette.highlight : Qt.darker(color, 1.15)

        Rectangle {
            width: 12
            height: 12
            x: 2 + root.visualPosition * (parent.width - width - 4)
            y: 2
            radius: 6
            color: root.down ? "#e0e0e0" : "white"
            border.width: 0.5
            border.color: Qt.rgba(0, 0, 0, 0.25)

            Behavior on x {
                enabled: !root.down && !Theme.reduceMotion
                NumberAnimation { duration: 80 }
            }
        }
    }

    contentItem: Text {
        leftPadding: root.indicator && !root.mirrored ? root.indicator.width + root.spacing : 0
        rightPadding: root.indicator && root.mirrored ? root.indicator.width + root.spacing : 0
        text: root.text
        font: root.font
        color: root.palette.text
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
}
