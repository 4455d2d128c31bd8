import QtQuick
import Orvane.Controls

// A help symbol that explains a setting: its text shows in a popover below
// the symbol for as long as the pointer rests on it; no click needed.
ToolbarIconLabel {
    id: root

    required property string help
    readonly property bool isShowingHelp: isHovering

    Accessible.name: help

    // The popover, once the help was first asked for. Built from its file
    // the first time the pointer rests on the symbol: a page has several of
    // these, and most are never hovered.
    property QtObject popover: null

    onIsShowingHelpChanged: {
        if (isShowingHelp && popover === null)
            popover = Qt.createComponent(Qt.resolvedUrl("HelpPopover.qml")).createObject(root, { anchor: root })
    }
}
