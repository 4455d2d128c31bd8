pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Fusion
import Orvane.Controls
import Orvane.Logs
import Orvane.LogViews

// The log tab: a toolbar to clear and export the log and to pick one
// source, over the log text.
//
// The tab knows the log store and the two settings it shows; what it asks
// of the rest of the launcher (the service's own clear, notices, alerts,
// opening a web address) it asks through its signals, because the model's
// module builds on this one, and a copy, whose outcome it shows, through
// actions.
ColumnLayout {
    id: root

    required property LogStore logs
    required property real fontSize
    required property bool wrapsLines
    // The reader's place, kept by the main window so that it survives tab
    // changes.
    required property LogReadingPosition readingPosition
    required property LogActions actions
    // The one source shown; empty shows all.
    property string filter
    property int scrollRequest: 0

    // The log was cleared here; the service should clear its own.
    signal clearRequested()
    signal noticeRequested(string message)
    signal alertRequested(string title, string message)
    signal openRequested(string url)

    function showSource(source: string) {
        readingPosition.offset = undefined
        scrollRequest += 1
        filter = source
    }

    // The find bar: Ctrl+F while the tab shows, Escape closes it.
    property bool finding: false
    property int findFocusRequest: 0

    function openFind() {
        if (finding)
            findFocusRequest += 1
        finding = true
    }

    function closeFind() {
        finding = false
        textArea.textItem.forceActiveFocus()
    }

    function clear() {
        logs.clearLogs()
        filter = ""
        clearRequested()
    }

    spacing: 0

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 20
        spacing: 8

        Label {
            Layout.preferredHeight: 32
            Layout.rightMargin: 8
            text: "日志"
            font.pixelSize: Theme.titleFontSize
            verticalAlignment: Text.AlignVCenter
        }

        ToolbarIconButton {
            id: clearButton
            objectName: "clearButton"
            text: "清空日志"
            symbol: "trash"
            iconSize: 16
            controlSize: 32
            ToolTip.visible: clearButton.hovered
            ToolTip.text: clearButton.text
            onClicked: root.clear()
        }

        ToolbarIconButton {
            id: exportButton
            objectName: "exportButton"
            text: "导出日志"
            symbol: "square.and.arrow.down"
            iconSize: 16
            controlSize: 32
            ToolTip.visible: exportButton.hovered
            ToolTip.text: exportButton.text
            onClicked: exporter.start(root.logs, root.filter)
        }

        Item {
            Layout.fillWidth: true
        }

        MenuButton {
            id: sourceMenu
            objectName: "sourceMenu"
            Layout.preferredWidth: 200
            Layout.preferredHeight: 28
            text: root.filter !== "" ? root.filter : "过滤..."
            leftPadding: 10
            rightPadding: 10
            focusRadius: 6
            menu.width: width

            background: Rectangle {
                radius: 6
                color: Qt.rgba(Theme.placeholderText.r, Theme.placeholderText.g, Theme.placeholderText.b, 0.12)
            }
            contentItem: RowLayout {
                spacing: 8

                Label {
                    Layout.fillWidth: true
                    text: sourceMenu.text
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                SymbolIcon {
                    Layout.preferredWidth: 10
                    Layout.preferredHeight: 10
                    symbol: "chevron.down"
                    color: Theme.placeholderText
                }
            }

            ActionMenuItem {
                objectName: "allSources"
                text: "显示所有日志"
                onTriggered: root.showSource("")
            }
        }

        // One item per source, in plain string order, after "显示所有日志".
        Instantiator {
            model: root.logs.sources
            delegate: ActionMenuItem {
                required property string modelData
                text: modelData
                onTriggered: root.showSource(modelData)
            }
            onObjectAdded: (index, object) => sourceMenu.menu.insertItem(index + 1, object as MenuItem)
            onObjectRemoved: (index, object) => sourceMenu.menu.removeItem(object as MenuItem)
        }
    }

    Shortcut {
        sequences: ["Ctrl+F"]
        enabled: root.visible
        onActivated: root.openFind()
    }
    Shortcut {
        sequences: ["F3"]
        enabled: root.finding
        onActivated: finder.next()
    }
    Shortcut {
        sequences: ["Shift+F3"]
        enabled: root.finding
        onActivated: finder.previous()
    }

    LogFind {
        id: finder
        textItem: textArea.textItem
        flickable: textArea.flickable
        active: root.finding
    }

    // Built only while it shows.
    Repeater {
        model: root.finding ? 1 : 0

        RowLayout {
            id: bar
            objectName: "findBar"
            Layout.fillWidth: true
            Layout.topMargin: 8
            Layout.leftMargin: 16
            Layout.rightMargin: 20
            spacing: 8

            function focusField() {
                field.forceActiveFocus(Qt.ShortcutFocusReason)
                field.selectAll()
            }

            TextField {
                id: field
                objectName: "findField"
                Layout.fillWidth: true
                placeholderText: "查找"
                Accessible.name: "查找"
                text: finder.term
                onTextEdited: finder.term = text
                Component.onCompleted: bar.focusField()

                Connections {
                    target: root
                    function onFindFocusRequestChanged() {
                        bar.focusField()
                    }
                }
                Keys.onReturnPressed: event => (event.modifiers & Qt.ShiftModifier) ? finder.previous() : finder.next()
                Keys.onEnterPressed: event => (event.modifiers & Qt.ShiftModifier) ? finder.previous() : finder.next()
                Keys.onEscapePressed: root.closeFind()
            }
            Label {
                objectName: "findCount"
                text: finder.current + "/" + finder.count
                color: Theme.placeholderText
            }
            ToolbarIconButton {
                text: "上一个"
                symbol: "arrow.up"
                iconSize: 14
                controlSize: 28
                onClicked: finder.previous()
            }
            ToolbarIconButton {
                text: "下一个"
                symbol: "arrow.down"
                iconSize: 14
                controlSize: 28
                onClicked: finder.next()
            }
            ToolbarIconButton {
                text: "关闭查找"
                symbol: "xmark.circle.fill"
                iconSize: 14
                controlSize: 28
                onClicked: root.closeFind()
            }
        }
    }

    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true

        LogTextArea {
            id: textArea
            objectName: "logTextArea"
            anchors.fill: parent
            anchors.topMargin: 16
            anchors.bottomMargin: 11.5
            anchors.leftMargin: 16
            anchors.rightMargin: 20
            radius: 6
            logs: root.logs
            filter: root.filter
            fontSize: root.fontSize
            wrapsLines: root.wrapsLines
            scrollRequest: root.scrollRequest
            readingPosition: root.readingPosition
            actions: root.actions
            onCopied: copiedText => root.noticeRequested("已复制 " + copiedText)
            onOpenRequested: url => root.openRequested(url)
        }
        // The frame, inside the edge, over the text but never taking clicks.
        Rectangle {
            anchors.fill: textArea
            radius: 6
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(Theme.placeholderText.r, Theme.placeholderText.g, Theme.placeholderText.b, 0.5)
        }
    }

    LogExport {
        id: exporter
        onFailed: reason => root.alertRequested("保存日志失败", reason)
    }
}
