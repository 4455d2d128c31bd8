import QtQuick
import QtQuick.Window
import Orvane.Controls

// The main window: frameless, with our own close and minimise buttons in the
// top-left corner, moved by dragging its background and resized at its edges.
Window {
    id: window

    required property QtObject launcher

    title: "Orvane Launcher"
    flags: Qt.Window | Qt.FramelessWindowHint
    minimumWidth: 725
    minimumHeight: 400
    width: 744
    height: 500
    color: content.palette.window

    // Dragging anything that does not take the press itself moves the window.
    DragHandler {
        target: null
        onActiveChanged: if (active) window.startSystemMove()
    }

    ContentView {
        id: content
        objectName: "contentView"
        anchors.fill: parent
        launcher: window.launcher
    }

    // Close and minimise sit 20 from the left and the top, 20 apart.
    Row {
        id: windowButtons
        objectName: "windowButtons"
        x: 20
        y: 20
        spacing: 8
        property bool hovered: closeArea.containsMouse || minimiseArea.containsMouse

        Repeater {
            model: [
                { name: "close", colour: "#ff5f57", glyph: "×" },
                { name: "minimise", colour: "#febc2e", glyph: "−" }
            ]
            delegate: Rectangle {
                required property var modelData
                objectName: modelData.name + "Button"
                width: 12
                height: 12
                radius: 6
                color: modelData.colour
                border.width: 0.5
                border.color: Qt.darker(modelData.colour, 1.25)

                Text {
                    anchors.centerIn: parent
                    text: parent.modelData.glyph
                    visible: windowButtons.hovered
                    color: "#66000000"
                    font.pixelSize: 11
                    font.bold: true
                }
            }
        }
    }

    // The buttons' hit areas are a little larger than the dots.
    MouseArea {
        id: closeArea
        objectName: "closeArea"
        x: 20 - 4; y: 20 - 4; width: 20; height: 20
        hoverEnabled: true
        onClicked: window.close()
    }
    MouseArea {
        id: minimiseArea
        objectName: "minimiseArea"
        x: 40 - 4; y: 20 - 4; width: 20; height: 20
        hoverEnabled: true
        onClicked: window.showMinimized()
    }

    // Edges and corners resize.
    Repeater {
        model: [
            { edges: Qt.LeftEdge, x: 0, y: 8, w: 5, h: -16, cursor: Qt.SizeHorCursor },
            { edges: Qt.RightEdge, x: -5, y: 8, w: 5, h: -16, cursor: Qt.SizeHorCursor },
            { edges: Qt.TopEdge, x: 8, y: 0, w: -16, h: 5, cursor: Qt.SizeVerCursor },
            { edges: Qt.BottomEdge, x: 8, y: -5, w: -16, h: 5, cursor: Qt.SizeVerCursor },
            { edges: Qt.TopEdge | Qt.LeftEdge, x: 0, y: 0, w: 8, h: 8, cursor: Qt.SizeFDiagCursor },
            { edges: Qt.BottomEdge | Qt.RightEdge, x: -8, y: -8, w: 8, h: 8, cursor: Qt.SizeFDiagCursor },
            { edges: Qt.TopEdge | Qt.RightEdge, x: -8, y: 0, w: 8, h: 8, cursor: Qt.SizeBDiagCursor },
            { edges: Qt.BottomEdge | Qt.LeftEdge, x: 0, y: -8, w: 8, h: 8, cursor: Qt.SizeBDiagCursor }
        ]
        delegate: MouseArea {
            required property var modelData
            // Negative offsets count from the far edge, negative sizes are
            // the window's size less that much.
            x: modelData.x < 0 ? window.width + modelData.x : modelData.x
            y: modelData.y < 0 ? window.height + modelData.y : modelData.y
            width: modelData.w < 0 ? window.width + modelData.w : modelData.w
            height: modelData.h < 0 ? window.height + modelData.h : modelData.h
            cursorShape: modelData.cursor
            onPressed: window.startSystemResize(modelData.edges)
        }
    }
}
