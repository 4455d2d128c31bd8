pragma ComponentBehavior: Bound

import QtQuick
import QtQml.Models
import QtQuick.Controls.Fusion
import Orvane.Controls
import Orvane.Model
import Orvane.Logs
import Orvane.App

// The main window's content: the sidebar with the logo and the page
// buttons, the chosen page with the status banner below it, and over
// everything the popup layer and the notice toast.
//
// The views import QtQuick.Controls.Fusion explicitly, so the look does not
// depend on the style a desktop picks. The palette set here from Theme is
// inherited by every item inside: windowText is the primary text colour,
// placeholderText the secondary one, base the raised surfaces (sidebar,
// toast, the popup panel). Views read the model only through its parts'
// properties and invokables, never under the name `model`, which delegates
// use for their roles. Each page (TunnelPage, LogPage, SettingsPage,
// AboutTab) takes `required property LauncherModel launcher` and wires its
// tab to the model; the page Loader builds the page shown from its file
// (setSource with the launcher as initial property), so neither a page nor
// the types it uses load before it is first opened. The tunnel and log
// pages sit below the model and get only the parts they need (see
// TunnelPage.qml and LogPage.qml).
Control {
    id: root

    required property LauncherModel launcher
    // Without a tray icon the two ways to quit would be out of reach: the
    // logo then opens a menu with them.
    property bool trayAvailable: true
    // Alerts drawn in the window rather than as windows of their own; none
    // where the window manager places dialogs over their window itself.
    property WindowAlerts alerts: null

    // "退出" and "彻底退出", chosen in the window.
    signal quitRequested()
    signal fullQuitRequested()

    // The page chosen in the sidebar, and the page actually shown: the
    // latter follows after the old page has faded out.
    property int currentTab: ViewState.Settings
    property int displayedTab: ViewState.Settings

    readonly property bool loggedIn: launcher.service.connected && launcher.service.userStatus === ServiceStatus.LoggedIn

    // The tunnel page needs a logged-in account on a live service.
    function isTabEnabled(tab) {
        return tab !== ViewState.Tunnel || loggedIn
    }

    // Up and Down move the keyboard focus to the next usable page button,
    // round the ends; Space or Return then opens its page.
    function focusNeighbourTab(from, step) {
        for (let distance = 1; distance < tabButtons.count; ++distance) {
            const tab = (from + step * distance + tabButtons.count) % tabButtons.count
            if (isTabEnabled(tab)) {
                tabButtons.itemAt(tab).forceActiveFocus(Qt.TabFocusReason)
                return
            }
        }
    }

    implicitWidth: 744
    implicitHeight: 500
    padding: 0

    // The theme's colours for every view inside, Qt Quick Controls included.
    // placeholderText serves as the secondary (dimmed) text colour, base as
    // the raised surface.
    palette {
        window: Theme.window
        windowText: Theme.windowText
        text: Theme.text
        placeholderText: Theme.placeholderText
        base: Theme.base
        alternateBase: Theme.alternateBase
        button: Theme.button
        buttonText: Theme.buttonText
        light: Theme.light
        midlight: Theme.midlight
        mid: Theme.mid
        dark: Theme.darkShade
        shadow: Theme.shadow
        highlight: Theme.highlight
        highlightedText: Theme.highlightedText
        link: Theme.link
        toolTipBase: Theme.toolTipBase
        toolTipText: Theme.toolTipText
    }

    // A tab change fades the old page out over 0.1 s, then shows the new one
    // and fades it in. Each change restarts the pending step, so the step of
    // an earlier change never runs: two quick clicks show only the last page.
    onCurrentTabChanged: {
        if (Theme.reduceMotion) {
            fadeStep.stop()
            fadeOut.stop()
            fadeIn.stop()
            displayedTab = currentTab
            page.opacity = 1
            return
        }
        fadeIn.stop()
        fadeOut.restart()
        fadeStep.restart()
    }

    NumberAnimation { id: fadeOut; target: page; property: "opacity"; to: 0; duration: Theme.pageFadeDuration }
    NumberAnimation { id: fadeIn; target: page; property: "opacity"; to: 1; duration: Theme.pageFadeDuration }
    Timer {
        id: fadeStep
        interval: Theme.pageFadeDuration
        onTriggered: {
            root.displayedTab = root.currentTab
            fadeIn.restart()
        }
    }

    // A page asked for from outside the window (the tray's "更多...").
    Connections {
        target: root.launcher.view
        function onTabRequested(tab) {
            if (root.isTabEnabled(tab))
                root.currentTab = tab
        }
    }

    // The log page's reading position, kept here so that it survives the page.
    readonly property LogReadingPosition logScrollPosition: LogReadingPosition {}


    background: Rectangle {
        color: root.palette.window
    }

    // A plain child rather than the contentItem: a contentItem with ids
    // inside could not be deferred.
    Item {
        anchors.fill: parent

        // Positioned by hand, without QtQuick.Layouts: loading that module
        // alone is a noticeable part of the way to the first frame.
        Item {
            id: sidebar
            objectName: "sidebar"
            width: 180
            height: parent.height

            GlassPanel {
                id: sidebarPanel
                anchors.fill: parent
                anchors.margins: 10
                fill: root.palette.base
                sheen: Theme.dark ? 0.08 : 0.2
                shade: Theme.dark ? 0.04 : 0.02
            }

            Column {
                anchors.top: sidebarPanel.top
                anchors.left: sidebarPanel.left
                anchors.right: sidebarPanel.right
                spacing: 24

                Item {
                    objectName: "logo"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 116
                    height: 116

                    SoftShadow {
                        anchors.fill: parent
                        radius: width / 2
                        blur: 8
                        color: Qt.rgba(0, 0, 0, 0.33)
                    }
                    // The logo is drawn round, so it needs no clipping.
                    VectorImage {
                        anchors.fill: parent
                        source: "qrc:/orvane/Logo.svg"
                    }

                    // The quits of the tray menu, in the same order. Built only
                    // without a tray, and its menu only when it first opens.
                    // The button draws nothing itself (the logo is its look),
                    // so it waits for the window's first frame.
                    Repeater {
                        model: !root.trayAvailable && FirstFrame.shown ? 1 : 0

                        EntryMenuButton {
                            objectName: "quitMenuButton"
                            anchors.fill: parent
                            text: "菜单"
                            focusRadius: width / 2
                            background: null
                            menuCentred: true
                            entries: [
                                { name: "quitItem", text: "退出", value: false },
                                { name: "fullQuitItem", text: "彻底退出", value: true }
                            ]
                            onEntryTriggered: entry => entry.value ? root.fullQuitRequested() : root.quitRequested()

                            HoverHandler {
                                cursorShape: Qt.PointingHandCursor
                            }
                        }
                    }
                }

                Column {
                    x: 10
                    width: parent.width - 20
                    spacing: 4

                    Repeater {
                        id: tabButtons
                        model: ListModel {
                            ListElement { title: "隧道"; symbol: "server.rack"; target: ViewState.Tunnel }
                            ListElement { title: "日志"; symbol: "doc.text"; target: ViewState.Log }
                            ListElement { title: "设置"; symbol: "gearshape"; target: ViewState.Settings }
                            ListElement { title: "关于"; symbol: "info.circle"; target: ViewState.About }
                        }

                        TabItemView {
                            id: tabButton
                            objectName: "tab" + index
                            required property int index
                            width: parent.width
                            current: root.currentTab
                            enabled: root.isTabEnabled(tabButton.target)
                            onClicked: root.currentTab = tabButton.target
                            Keys.onUpPressed: root.focusNeighbourTab(tabButton.target, -1)
                            Keys.onDownPressed: root.focusNeighbourTab(tabButton.target, 1)

                            // Ctrl+1 … Ctrl+4 open the pages in sidebar order.
                            Shortcut {
                                sequence: "Ctrl+" + (tabButton.index + 1)
                                enabled: tabButton.enabled
                                onActivated: {
                                    root.currentTab = tabButton.target
                                    tabButton.forceActiveFocus(Qt.ShortcutFocusReason)
                                }
                            }
                        }
                    }
                }
            }
        }

        // The displayed page, built from its file when shown: a page's
        // types load only once it is first opened, which keeps them
        // out of the way to the window's first frame.
        Loader {
            id: page
            objectName: "page"
            anchors.left: sidebar.right
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.topMargin: 20
            anchors.bottom: banner.visible ? banner.top : parent.bottom

            // One file per tab, in the order of ViewState.Tabs.
            readonly property list<url> sources: [
                Qt.resolvedUrl("TunnelPage.qml"),
                Qt.resolvedUrl("LogPage.qml"),
                Qt.resolvedUrl("SettingsPage.qml"),
                Qt.resolvedUrl("AboutTab.qml")
            ]

            function show() {
                const properties = { launcher: root.launcher }
                if (root.displayedTab === ViewState.Log)
                    properties.readingPosition = root.logScrollPosition
                setSource(sources[root.displayedTab], properties)
            }

            Component.onCompleted: show()
            Connections {
                target: root
                function onDisplayedTabChanged() { page.show() }
            }
        }

        StatusBanner {
            id: banner
            objectName: "banner"
            anchors.left: sidebar.right
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 10
            launcher: root.launcher
        }

        // Neither the popup layer nor the notice toast shows anything at
        // start.
        AfterFirstFrame {
            anchors.fill: parent
            file: Qt.resolvedUrl("PopupLayer.qml")
            initialProperties: ({
                objectName: "popupLayer",
                content: Qt.binding(() => root.launcher.view.popupContent)
            })
        }

        // Alerts stand above every popup. Built from its file only where
        // alerts are drawn in the window, so elsewhere its types never load.
        Loader {
            anchors.fill: parent

            readonly property WindowAlerts alerts: root.alerts

            function show() {
                if (alerts !== null)
                    setSource(Qt.resolvedUrl("AlertLayer.qml"), { objectName: "alertLayer", alerts: alerts })
                else
                    source = ""
            }

            onAlertsChanged: show()
            Component.onCompleted: show()
        }

        // The notice toast, built after the first frame as the popup layer.
        AfterFirstFrame {
            anchors.top: parent.top
            anchors.topMargin: 30
            anchors.horizontalCenter: parent.horizontalCenter
            file: Qt.resolvedUrl("NoticeToast.qml")
            initialProperties: ({
                objectName: "noticeToast",
                message: Qt.binding(() => root.launcher.view.noticeMessage),
                maximumWidth: Qt.binding(() => root.width - 40)
            })
        }
    }
}
