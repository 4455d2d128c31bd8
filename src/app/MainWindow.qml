pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Window
import Orvane.Controls
import Orvane.Model
import Orvane.App

// The main window: frameless, with our own close and minimise buttons in the
// top-left corner, moved by dragging its background and resized at its edges.
// Ctrl+Q and Ctrl+Alt+Q ask for "退出" and "彻底退出", as the tray menu does.
//
// Keyboard: Tab moves from the top left: the close and minimise buttons, the
// logo's quit menu (without a tray), the usable page buttons, the page, the
// banner. In the sidebar, Up and Down move the focus to the previous or next
// usable page button, round the ends; Space or Return opens its page.
// Ctrl+1 … Ctrl+4 open the pages in sidebar order and move the focus to
// their button; a disabled page button is passed over and its shortcut is
// off. The quits work in the window whether or not there is a tray.
//
// The window reports the quits through quitRequested() and
// fullQuitRequested(), which OrvaneLauncherApp connects to
// AppDelegate::requestQuit and quitFully. Whether the window offers them
// itself (the logo opens a menu with both, in the tray menu's order) follows
// `trayAvailable`: AppDelegate::trayAvailable(), read when the window is
// loaded and again each time a tray host comes or goes.
Window {
    id: window

    required property LauncherModel launcher
    property bool trayAvailable: true
    property WindowAlerts alerts: null

    signal quitRequested()
    signal fullQuitRequested()
    // A drag at an edge or corner handed the resize to the window manager.
    signal systemResizeStarted()

    title: "Orvane Launcher"
    flags: WindowResizeEdges.FramelessWindow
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

    // A coloured dot in a slightly larger hit area; the dots show their
    // symbols while the pointer is over either of them.
    component WindowButton: ActionButton {
        id: windowButton

        required property color colour
        required property string glyph

        width: 20
        height: 20
        focusRadius: width / 2
        background: Rectangle {
            x: 4
            y: 4
            width: 12
            height: 12
            radius: 6
            color: windowButton.colour
            border.width: 0.5
            border.color: Qt.darker(windowButton.colour, 1.25)

            // Built on hover only: the bold face it needs would otherwise
            // be loaded before the first frame for text nobody sees yet. (A
            // Repeater rather than a Loader: Qt 6.4's Loader cannot build
            // the bound components of this file.)
            Repeater {
                model: windowButtons.hovered ? 1 : 0

                Text {
                    anchors.centerIn: parent
                    text: windowButton.glyph
                    color: "#66000000"
                    font.pixelSize: Theme.captionFontSize
                    font.bold: true
                }
            }
        }
    }

    // Close and minimise: the dots sit 20 from the left and the top, 20 apart.
    // Declared before the content so that Tab reaches them first, drawn above it.
    Row {
        id: windowButtons
        objectName: "windowButtons"
        z: 1
        x: 20 - 4
        y: 20 - 4
        readonly property bool hovered: closeButton.hovered || minimiseButton.hovered

        WindowButton {
            id: closeButton
            objectName: "closeButton"
            text: "关闭"
            colour: "#ff5f57"
            glyph: "×"
            onClicked: window.close()
        }
        WindowButton {
            id: minimiseButton
            objectName: "minimiseButton"
            text: "最小化"
            colour: "#febc2e"
            glyph: "−"
            onClicked: window.showMinimized()
        }
    }

    ContentView {
        id: content
        objectName: "contentView"
        anchors.fill: parent
        launcher: window.launcher
        trayAvailable: window.trayAvailable
        alerts: window.alerts
        onQuitRequested: window.quitRequested()
        onFullQuitRequested: window.fullQuitRequested()
    }

    Shortcut {
        sequence: "Ctrl+Q"
        onActivated: window.quitRequested()
    }
    Shortcut {
        sequence: "Ctrl+Alt+Q"
        onActivated: window.fullQuitRequested()
    }

    // Edges and corners resize.
    WindowResizeEdges {
        objectName: "resizeEdges"
        anchors.fill: parent
        onSystemResizeStarted: window.systemResizeStarted()
    }
}
