pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Fusion
import Orvane.Controls
import Orvane.App

// The alert on show in the main window: its symbol, title and message, and
// its buttons left to right, the first the default. The focus stays on the
// buttons: it starts on the first, Tab moves it, and Return or Space answers
// the one it is on (never another one than the reader sees highlighted);
// Escape answers an alert with one button. The focus goes back where it was
// when the last alert is answered.
FocusScope {
    id: root

    required property WindowAlerts alerts
    // Where the keyboard focus was before the alert came.
    property Item previousFocus: null

    // The panel's margin around its content.
    readonly property int padding: 20

    objectName: "alertPanel"
    width: Math.min(Math.max(column.implicitWidth + 2 * padding, 300), 440)
    height: column.implicitHeight + 2 * padding

    Accessible.role: Accessible.AlertMessage
    Accessible.name: root.alerts.title
    Accessible.description: root.alerts.message

    function focusDefault() {
        const first = buttons.itemAt(0)
        if (first)
            first.forceActiveFocus(Qt.OtherFocusReason)
    }

    Component.onCompleted: {
        previousFocus = Window.activeFocusItem
        focusDefault()
    }
    Component.onDestruction: {
        if (previousFocus)
            previousFocus.forceActiveFocus(Qt.OtherFocusReason)
    }
    // The next alert in line comes into the same panel.
    Connections {
        target: root.alerts
        function onCurrentChanged() {
            if (root.alerts.open)
                root.focusDefault()
        }
    }

    // Tab and Shift+Tab go round the buttons: the page below is out of
    // reach while an alert waits.
    function focusNeighbour(from, step) {
        buttons.itemAt((from + step + buttons.count) % buttons.count).forceActiveFocus(Qt.TabFocusReason)
    }

    Keys.onEscapePressed: event => {
        event.accepted = root.alerts.buttons.length === 1
        if (event.accepted)
            root.alerts.answer(0)
    }

    ColumnLayout {
        id: column
        x: root.padding
        y: root.padding
        width: root.width - 2 * root.padding
        spacing: 10

        SymbolIcon {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 32
            Layout.preferredHeight: 32
            symbol: root.alerts.kind === WindowAlerts.Information ? "info.circle" : "exclamationmark.triangle"
            color: root.alerts.kind === WindowAlerts.Critical ? (Theme.dark ? "#ff6961" : "#d70015")
                                                              : Theme.windowText
        }

        // Texts from the service and the system: never read as markup.
        Label {
            objectName: "alertTitle"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: root.alerts.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.headlineFontSize
            font.bold: true
        }

        Label {
            objectName: "alertMessage"
            Layout.fillWidth: true
            Layout.maximumWidth: 440 - 2 * root.padding
            horizontalAlignment: Text.AlignHCenter
            visible: text !== ""
            text: root.alerts.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 6
            spacing: 8

            Repeater {
                id: buttons
                model: root.alerts.buttons
                // The buttons of the next alert in line are new ones.
                onItemAdded: (index, item) => {
                    if (index === 0)
                        item.forceActiveFocus(Qt.OtherFocusReason)
                }

                BorderedButton {
                    required property int index
                    required property string modelData
                    objectName: "alertButton" + index
                    text: modelData
                    isDefault: index === 0
                    onClicked: root.alerts.answer(index)
                    Keys.onTabPressed: root.focusNeighbour(index, 1)
                    Keys.onBacktabPressed: root.focusNeighbour(index, -1)
                }
            }
        }
    }
}
