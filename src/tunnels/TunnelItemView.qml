pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Fusion
import Orvane.Controls
import Orvane.Tunnels
import Orvane.TunnelViews

// One tunnel as a card of the grid: name and switch, the traffic row, and
// at the bottom the node and the connection, which the pointer turns into
// the id, the note and the card's buttons. The switch shows only what the
// service reports; everything else the card does is the tab's.
FocusScope {
    id: root

    required property TunnelModel tunnel
    required property TunnelActions actions
    required property bool starred
    property bool showStats: false

    // The tunnel goes before its card when the service deletes it: the card
    // shows nothing of it while it leaves the grid.
    // The pointer is over the card (or the keyboard focus is on it); the
    // last copy worked and the pointer has not left since.
    readonly property bool isHovered: hover.hovered || activeFocus
    property bool copied: false
    readonly property string localTargetWarning: tunnel?.localTargetWarning ?? ""

    signal toggleStar()
    signal editTunnel()
    signal deleteTunnel()
    signal contextMenuRequested(point position)

    width: 256
    height: 128

    Accessible.role: Accessible.Grouping
    Accessible.name: tunnel?.name ?? ""

    Keys.onSpacePressed: enabledSwitch.flip()
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Menu) {
            root.contextMenuRequested(Qt.point(width / 2, height / 2))
            event.accepted = true
        }
    }

    onIsHoveredChanged: {
        if (!isHovered)
            copied = false
    }
    // The grid hands a card another tunnel when its rows change all at once.
    onTunnelChanged: {
        copied = false
        toolTipItem = null
    }

    // The card's texts come from the service and the user: one tooltip,
    // drawn as plain text, repeats the one under the pointer.
    property Item toolTipItem: null
    property string toolTipText: ""
    function showToolTip(item: Item, hovered: bool, text: string) {
        if (hovered) {
            toolTipText = text
            toolTipItem = item
        } else if (toolTipItem === item) {
            toolTipItem = null
        }
    }

    PlainTextToolTip {
        objectName: "cardToolTip"
        parent: root.toolTipItem ?? root
        visible: root.toolTipItem !== null
        text: root.toolTipText
    }

    // The bottom area's change between its two contents.
    property real detailOpacity: isHovered ? 1 : 0
    Behavior on detailOpacity {
        NumberAnimation { duration: Theme.cardDetailDuration; easing.type: Easing.Linear }
    }

    HoverHandler {
        id: hover
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: eventPoint => root.contextMenuRequested(eventPoint.position)
    }

    CardBackground {
        objectName: "cardBackground"
        x: -shadowBlur
        y: -shadowBlur
        width: root.width + 2 * shadowBlur + shadowOffset
        height: root.height + 2 * shadowBlur + shadowOffset
        radius: 6
        startColor: Theme.dark ? Qt.rgba(1, 1, 1, 0.17) : Qt.rgba(0, 0.57, 0.70, 1)
        endColor: Theme.dark ? Qt.rgba(1, 1, 1, 0.10) : Qt.rgba(0, 0.33, 0.40, 1)
        shadowColor: Qt.rgba(0, 0, 0, Theme.dark ? 0.45 : 0.3)
    }

    Rectangle {
        objectName: "cardFocusRing"
        anchors.fill: parent
        anchors.margins: -3
        visible: root.activeFocus
        color: "transparent"
        radius: 9
        border.width: 2
        border.color: root.palette.highlight
    }

    // Anchors rather than layouts, plain texts rather than the controls'
    // labels (which pass palette and font down on every build), and text
    // widths known when the card is built (a text laid out before its
    // anchors resolve is laid out again): the grid builds cards as it
    // scrolls, and those were most of a card's cost.
    readonly property real contentWidth: width - 32
    Item {
        objectName: "cardContent"
        anchors.fill: parent
        anchors.topMargin: 14
        anchors.leftMargin: 16
        anchors.bottomMargin: 12
        anchors.rightMargin: 16

        Text {
            id: nameLabel
            objectName: "name"
            width: root.contentWidth - enabledSwitch.width - 8
            text: root.tunnel?.name ?? ""
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 22
            elide: Text.ElideRight
            maximumLineCount: 1

            HoverHandler {
                id: nameHover
                onHoveredChanged: root.showToolTip(nameLabel, nameHover.hovered, nameLabel.text)
            }
        }

        // A flip only asks the service; the switch moves when the service
        // reports the tunnel back and stays where it was otherwise.
        TunnelSwitch {
            id: enabledSwitch
            objectName: "enabledSwitch"
            x: root.contentWidth - width
            anchors.verticalCenter: nameLabel.verticalCenter
            value: root.tunnel?.isEnabled ?? false
            Accessible.name: "启用隧道 " + (root.tunnel?.name ?? "")
            onChosen: value => {
                if (root.tunnel)
                    root.tunnel.isEnabled = value
            }
        }

        Item {
            id: trafficRow
            objectName: "trafficRow"
            anchors.top: nameLabel.bottom
            anchors.topMargin: root.showStats ? 4 : 0
            width: root.contentWidth
            height: root.showStats ? 18 : 0
            opacity: root.showStats ? 1 : 0
            clip: true

            Behavior on anchors.topMargin { NumberAnimation { duration: Theme.cardDetailDuration; easing.type: Easing.InOutQuad } }
            Behavior on height { NumberAnimation { duration: Theme.cardDetailDuration; easing.type: Easing.InOutQuad } }
            Behavior on opacity { NumberAnimation { duration: Theme.cardDetailDuration; easing.type: Easing.InOutQuad } }

            // Built only while it shows (or fades out): advanced mode is off
            // for most users, and cards are built as the grid scrolls.
            Repeater {
                model: root.showStats || trafficRow.opacity > 0 ? 1 : 0

                RowLayout {
                    anchors.verticalCenter: parent?.verticalCenter
                    spacing: 8

                    TrafficFigure {
                        symbol: "arrow.up"
                        text: root.tunnel?.totalUpload ?? ""
                    }
                    TrafficFigure {
                        symbol: "arrow.down"
                        text: root.tunnel?.totalDownload ?? ""
                    }
                    TrafficFigure {
                        symbol: "link"
                        text: String(root.tunnel?.connections ?? 0)
                    }
                }
            }
        }

        Item {
            id: bottomArea
            objectName: "bottomArea"
            anchors.bottom: parent.bottom
            width: root.contentWidth
            height: 34

            Item {
                objectName: "restingContent"
                width: root.contentWidth
                anchors.verticalCenter: parent.verticalCenter
                height: nodeLine.height + 2 + summaryLabel.height
                opacity: 1 - root.detailOpacity
                visible: opacity > 0

                // The star mark, the node name (no wider than its text), at
                // least 4 free, the note mark at the end; 3 apart.
                Item {
                    id: nodeLine
                    width: root.contentWidth
                    height: nodeNameLabel.height

                    // The marks are built only for the cards that show them.
                    Repeater {
                        model: root.starred ? 1 : 0

                        SymbolIcon {
                            objectName: "starMark"
                            anchors.verticalCenter: parent?.verticalCenter
                            width: 11
                            height: 11
                            symbol: "star.fill"
                            color: "white"
                        }
                    }
                    Text {
                        id: nodeNameLabel
                        objectName: "nodeName"
                        readonly property real before: root.starred ? 11 + 3 : 0
                        readonly property real after: 3 + 4 + (root.tunnel?.hasNote ?? false ? 3 + 14 : 0)
                                                      + (root.localTargetWarning !== "" ? 3 + 12 : 0)
                        x: before
                        width: Math.max(0, Math.min(implicitWidth, root.contentWidth - before - after))
                        text: root.tunnel?.nodeName ?? ""
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 13
                        elide: Text.ElideRight
                        maximumLineCount: 1

                        HoverHandler {
                            id: nodeHover
                            onHoveredChanged: root.showToolTip(nodeNameLabel, nodeHover.hovered, nodeNameLabel.text)
                        }
                    }
                    // The local service did not answer the last try.
                    Repeater {
                        model: root.localTargetWarning !== "" ? 1 : 0

                        SymbolIcon {
                            id: warningMark
                            objectName: "localTargetWarning"
                            x: nodeNameLabel.x + nodeNameLabel.width + 3
                            anchors.verticalCenter: parent?.verticalCenter
                            width: 12
                            height: 12
                            symbol: "exclamationmark.triangle"
                            color: "#ffd60a"

                            Accessible.role: Accessible.StaticText
                            Accessible.name: root.localTargetWarning
                            HoverHandler {
                                id: warningHover
                                onHoveredChanged: root.showToolTip(warningMark, warningHover.hovered,
                                                                   root.localTargetWarning)
                            }
                        }
                    }
                    Repeater {
                        model: root.tunnel?.hasNote ?? false ? 1 : 0

                        SymbolIcon {
                            id: noteMark
                            objectName: "noteMark"
                            anchors.right: parent?.right
                            anchors.verticalCenter: parent?.verticalCenter
                            width: 14
                            height: 14
                            symbol: "info.circle"
                            color: "white"

                            HoverHandler {
                                id: noteHover
                                onHoveredChanged: root.showToolTip(noteMark, noteHover.hovered, root.tunnel?.note ?? "")
                            }
                        }
                    }
                }

                Text {
                    id: summaryLabel
                    objectName: "summary"
                    anchors.top: nodeLine.bottom
                    anchors.topMargin: 2
                    width: root.contentWidth
                    text: root.tunnel?.connectionSummary ?? ""
                    textFormat: Text.PlainText
                    color: Qt.rgba(1, 1, 1, 0.87)
                    font.pixelSize: 13
                    elide: Text.ElideRight
                    maximumLineCount: 1

                    HoverHandler {
                        id: summaryHover
                        onHoveredChanged: root.showToolTip(summaryLabel, summaryHover.hovered, summaryLabel.text)
                    }
                }
            }

            // Built only while it shows: most cards are never hovered. (A
            // Repeater, as Qt 6.4's Loader cannot build bound components.)
            Repeater {
                model: root.detailOpacity > 0 ? 1 : 0

                RowLayout {
                    objectName: "details"
                    width: bottomArea.width
                    height: bottomArea.height
                    opacity: root.detailOpacity
                    spacing: 4

                    Label {
                        id: idLabel
                        objectName: "idWithNote"
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignBottom
                        text: root.tunnel?.idWithNote ?? ""
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 13
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        maximumLineCount: 2

                        HoverHandler {
                            id: idHover
                            onHoveredChanged: root.showToolTip(idLabel, idHover.hovered, idLabel.text)
                        }
                    }

                    // The resting mark hides as the pointer arrives: here its
                    // tooltip can be read.
                    SymbolIcon {
                        id: warningDetail
                        objectName: "localTargetWarningDetail"
                        visible: root.localTargetWarning !== ""
                        Layout.preferredWidth: 14
                        Layout.preferredHeight: 14
                        Layout.alignment: Qt.AlignBottom
                        Layout.bottomMargin: 4
                        symbol: "exclamationmark.triangle"
                        color: "#ffd60a"

                        Accessible.role: Accessible.StaticText
                        Accessible.name: root.localTargetWarning
                        HoverHandler {
                            id: warningDetailHover
                            onHoveredChanged: root.showToolTip(warningDetail, warningDetailHover.hovered,
                                                               root.localTargetWarning)
                        }
                    }

                    TunnelCardButtons {
                        Layout.alignment: Qt.AlignBottom
                        starred: root.starred
                        copied: root.copied
                        copyable: (root.tunnel?.connectionAddress ?? "") !== ""
                        onToggleStar: root.toggleStar()
                        onDeleteTunnel: root.deleteTunnel()
                        onEditTunnel: root.editTunnel()
                        onCopyConnection: root.copied = root.actions.copyConnection(root.tunnel)
                    }
                }
            }
        }
    }
}
