pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Fusion
import Orvane.Controls
import Orvane.Logs
import Orvane.LogViews

// The log text on its dark background: one read-only, selectable text in a
// scrolling area, kept up to date by LogTextView and drawn only where it
// shows. Links in it open a web
// address (openRequested) or copy a text through actions (copied).
Rectangle {
    id: root

    required property LogStore logs
    property string filter
    property real fontSize: 12
    property bool wrapsLines: true
    // Bumping it scrolls to the reading position, even if nothing else
    // changed.
    property int scrollRequest: 0
    required property LogReadingPosition readingPosition
    required property LogActions actions

    readonly property alias textItem: logText
    readonly property alias flickable: area

    signal copied(string text)
    signal openRequested(string url)

    color: view.background

    Flickable {
        id: area
        objectName: "logArea"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: logText.width
        contentHeight: Math.max(logText.height, height)

        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
        }
        ScrollBar.horizontal: ScrollBar {
            policy: view.wrapsLines ? ScrollBar.AlwaysOff : ScrollBar.AsNeeded
        }

        LogTextItem {
            id: logText
            objectName: "logText"
            // Unwrapped, the text is as wide as its longest line.
            width: view.wrapsLines ? area.width : implicitWidth
            viewport: area
            padding: 8
            wrapMode: view.wrapsLines ? LogTextItem.WrapAtWordBoundaryOrAnywhere : LogTextItem.NoWrap
            font: view.font
            backgroundColor: view.background
            cornerRadius: root.radius
            selectionColor: "#3a5a8c"
            selectedTextColor: "#ffffff"
            Accessible.role: Accessible.EditableText
            Accessible.name: "日志"
            Accessible.readOnly: true
            Accessible.multiLine: true

            onLinkActivated: link => view.activateLink(link)

            // Where the pointer is, for the link's tooltip.
            HoverHandler {
                id: pointer
            }
        }
    }

    // A web address shows where it leads, below the pointer (the text item
    // is as tall as all lines, so a tooltip of its own would sit far away);
    // a copy link shows nothing.
    PlainTextToolTip {
        id: linkTip
        objectName: "linkToolTip"
        parent: logText
        delay: 0
        // Kept inside the visible part of the text by hand: a popup that
        // does not fit flips around its parent, far off for an item this tall.
        x: Math.max(area.contentX, Math.min(pointer.point.position.x, area.contentX + area.width - width))
        y: pointer.point.position.y + 20 + height <= area.contentY + area.height
            ? pointer.point.position.y + 20 : pointer.point.position.y - height - 4
        visible: logText.hoveredLink !== "" && !view.isCopyLink(logText.hoveredLink)
        text: logText.hoveredLink.replace(/^velmux-open:/, "")
    }

    LogTextView {
        id: view
        logs: root.logs
        filter: root.filter
        fontSize: root.fontSize
        wrapsLines: root.wrapsLines
        scrollRequest: root.scrollRequest
        readingPosition: root.readingPosition
        actions: root.actions
        textItem: logText
        flickable: area
        onCopied: copiedText => root.copied(copiedText)
        onOpenRequested: url => root.openRequested(url)
    }
}
