import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Fusion
import Orvane.Controls
import Orvane.App

// The main window's content: the sidebar with the logo and the page
// buttons, the chosen page with the status banner below it, and over
// everything the popup layer and the notice toast.
Control {
    id: root

    required property QtObject launcher
    // Without a tray icon the two ways to quit would be out of reach: the
    // logo then opens a menu with them.
    property bool trayAvailable: true

    // "退出" and "彻底退出", chosen in the window.
    signal quitRequested()
    signal fullQuitRequested()

    // The page chosen in the sidebar, and the page actually shown: the
    // latter follows after the old page has faded out.
    property int currentTab: TabItemView.Settings
    property int displayedTab: TabItemView.Settings

    readonly property bool dark: launcher.darkAppearance
    readonly property bool reduceMotion: launcher.reduceMotion
    readonly property bool loggedIn: launcher.connected && launcher.userStatus === ServiceStatus.LoggedIn

    // The tunnel page needs a logged-in account on a live service.
    function isTabEnabled(tab) {
        return tab !== TabItemView.Tunnel || loggedIn
    }

    // Up and Down move the keyboard focus to the next usable page button,
    // round the ends; Space or Return then opens its page.
    function focusNeighbourTab(from, step) {
        for (let distance = 1; distance < pages.length; ++distance) {
            const tab = (from + step * distance + pages.length) % pages.length
            if (isTabEnabled(tab)) {
                tabButtons.itemAt(tab).forceActiveFocus(Qt.TabFocusReason)
                return
            }
        }
    }

    implicitWidth: 744
    implicitHeight: 500
    padding: 0

    // Light and dark colours for every view inside. placeholderText serves
    // as the secondary (dimmed) text colour, base as the raised surface.
    palette {
        window: root.dark ? "#1e1e21" : "#ececee"
        windowText: root.dark ? "#ececee" : "#1d1d1f"
        text: root.dark ? "#ececee" : "#1d1d1f"
        placeholderText: root.dark ? "#8cffffff" : "#80000000"
        base: root.dark ? "#2b2b2f" : "#fbfbfc"
        alternateBase: root.dark ? "#323237" : "#f2f2f4"
        button: root.dark ? "#3a3a40" : "#f8f8f9"
        buttonText: root.dark ? "#ececee" : "#1d1d1f"
        light: root.dark ? "#505056" : "#ffffff"
        midlight: root.dark ? "#444449" : "#f0f0f2"
        mid: root.dark ? "#4a4a50" : "#c8c8cc"
        dark: root.dark ? "#18181b" : "#9a9aa0"
        shadow: "#000000"
        highlight: root.dark ? "#3a8ee6" : "#2f7fd6"
        highlightedText: "#ffffff"
        link: root.dark ? "#5aa9ff" : "#1f6fd0"
        toolTipBase: root.dark ? "#2b2b2f" : "#fbfbfc"
        toolTipText: root.dark ? "#ececee" : "#1d1d1f"
    }

    // A tab change fades the old page out over 0.1 s, then shows the new one
    // and fades it in. Each change restarts the pending step, so the step of
    // an earlier change never runs: two quick clicks show only the last page.
    onCurrentTabChanged: {
        if (reduceMotion) {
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

    NumberAnimation { id: fadeOut; target: page; property: "opacity"; to: 0; duration: 100 }
    NumberAnimation { id: fadeIn; target: page; property: "opacity"; to: 1; duration: 100 }
    Timer {
        id: fadeStep
        interval: 100
        onTriggered: {
            root.displayedTab = root.currentTab
            fadeIn.restart()
        }
    }

    // One page per tab, in the order of TabItemView.Tabs. The tunnel, log
    // and settings pages are still to come.
    readonly property list<Component> pages: [tunnelPage, logPage, settingsPage, aboutPage]

    Component {
        id: tunnelPage
        Label { objectName: "tunnelPage"; text: "隧道"; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
    }
    Component {
        id: logPage
        Label { objectName: "logPage"; text: "日志"; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
    }
    Component {
        id: settingsPage
        Label { objectName: "settingsPage"; text: "设置"; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
    }
    Component {
        id: aboutPage
        AboutTab { objectName: "aboutPage"; launcher: root.launcher }
    }

    background: Rectangle {
        color: root.palette.window
    }

    contentItem: Item {
        RowLayout {
            anchors.fill: parent
            spacing: 0

            Item {
                objectName: "sidebar"
                Layout.preferredWidth: 180
                Layout.fillHeight: true

                GlassPanel {
                    id: sidebarPanel
                    anchors.fill: parent
                    anchors.margins: 10
                    fill: root.palette.base
                    dark: root.dark
                    sheen: root.dark ? 0.08 : 0.2
                    shade: root.dark ? 0.04 : 0.02
                }

                ColumnLayout {
                    anchors.fill: sidebarPanel
                    spacing: 0

                    Item {
                        objectName: "logo"
                        Layout.alignment: Qt.AlignHCenter
                        Layout.bottomMargin: 24
                        implicitWidth: 116
                        implicitHeight: 116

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
                        // without a tray: a menu costs a noticeable part of the start.
                        Loader {
                            anchors.fill: parent
                            active: !root.trayAvailable
                            sourceComponent: Component {
                                MenuButton {
                                    objectName: "quitMenuButton"
                                    anchors.fill: parent
                                    text: "菜单"
                                    focusRadius: width / 2
                                    background: null
                                    menu.x: (width - menu.width) / 2

                                    HoverHandler {
                                        cursorShape: Qt.PointingHandCursor
                                    }

                                    ActionMenuItem {
                                        objectName: "quitItem"
                                        text: "退出"
                                        onTriggered: root.quitRequested()
                                    }
                                    ActionMenuItem {
                                        objectName: "fullQuitItem"
                                        text: "彻底退出"
                                        onTriggered: root.fullQuitRequested()
                                    }
                                }
                            }
                        }
                    }

                    ColumnLayout {
                        Layout.leftMargin: 10
                        Layout.rightMargin: 10
                        spacing: 4

                        Repeater {
                            id: tabButtons
                            model: ListModel {
                                ListElement { title: "隧道"; symbol: "server.rack"; target: TabItemView.Tunnel }
                                ListElement { title: "日志"; symbol: "doc.text"; target: TabItemView.Log }
                                ListElement { title: "设置"; symbol: "gearshape"; target: TabItemView.Settings }
                                ListElement { title: "关于"; symbol: "info.circle"; target: TabItemView.About }
                            }

                            TabItemView {
                                id: tabButton
                                objectName: "tab" + index
                                required property int index
                                Layout.fillWidth: true
                                current: root.currentTab
                                reduceMotion: root.reduceMotion
                                enabled: root.isTabEnabled(target)
                                onClicked: root.currentTab = target
                                Keys.onUpPressed: root.focusNeighbourTab(target, -1)
                                Keys.onDownPressed: root.focusNeighbourTab(target, 1)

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

                    Item {
                        Layout.fillHeight: true
                        Layout.minimumHeight: 4
                    }
                }
            }

            ColumnLayout {
                spacing: 0

                Loader {
                    id: page
                    objectName: "page"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.topMargin: 20
                    sourceComponent: root.pages[root.displayedTab]
                }

                StatusBanner {
                    objectName: "banner"
                    Layout.fillWidth: true
                    Layout.rightMargin: 10
                    Layout.bottomMargin: 10
                    launcher: root.launcher
                    dark: root.dark
                }
            }
        }

        PopupLayer {
            objectName: "popupLayer"
            anchors.fill: parent
            content: root.launcher.popupContent
        }

        NoticeToast {
            objectName: "noticeToast"
            anchors.top: parent.top
            anchors.topMargin: 30
            anchors.horizontalCenter: parent.horizontalCenter
            message: root.launcher.noticeMessage
            reduceMotion: root.reduceMotion
            maximumWidth: parent.width - 40
        }
    }
}
