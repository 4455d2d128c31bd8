import QtQuick
import QtQuick.Templates as T

// A horizontal slider of the settings tab: a thin groove filled up to a
// round handle, drawn on the template slider. The style's slider is a
// groove and a handle of gradients, three files more to compile before the
// window's first frame. Keys, the pointer and screen readers work as the
// template has them.
T.Slider {
    id: root

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitHandleWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitHandleHeight + topPadding + bottomPadding)
    leftPadding: 6
    rightPadding: 6
    topPadding: 2
    bottomPadding: 2

    background: Rectangle {
        x: root.leftPadding
        y: root.topPadding + (root.availableHeight - height) / 2
        implicitWidth: 180
        implicitHeight: 4
        width: root.availableWidth
        height: implicitHeight
        radius: height / 2
        opacity: root.enabled ? 1 : 0.4
        color: root.palette.mid

        Rectangle {
            width: root.handle.x + root.handle.width / 2 - root.leftPadding
            height: parent.height
            radius: parent.radius
            color: root.palette.highlight
        }
    }

    handle: Rectangle {
        x: root.leftPadding + root.visualPosition * (root.availableWidth - width)
        y: root.topPadding + (root.availableHeight - height) / 2
        implicitWidth: 14
        implicitHeight: 14
        radius: width / 2
        color: root.pressed ? "#e0e0e0" : "white"
        border.width: root.visualFocus ? 2 : 1
        border.color: root.visualFocus ? root.palette.highlight : Qt.rgba(0, 0, 0, 0.25)
    }
}
