pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Fusion
import Orvane.Controls
import Orvane.Model
import Orvane.Settings

// The settings tab: one scrolling column of the account, the launcher's own
// preferences, the log view's, and the settings the service keeps, each a
// section of its own. Everything shown follows the model; what the tab
// keeps itself is the typed access key (in the account section) and, here,
// whether the calls it started are still running.
ScrollView {
    id: root

    required property LauncherModel launcher

    contentWidth: availableWidth
    ScrollBar.vertical.policy: ScrollBar.AlwaysOn

    SettingsActions {
        id: settingsActions
        commands: root.launcher.commands
    }

    // Padding: 8 on top, 16 leading, 20 trailing, and 11.5 below the last
    // section.
    Column {
        id: sections

        readonly property real sectionWidth: width - leftPadding - rightPadding

        width: root.availableWidth
        topPadding: 8
        leftPadding: 16
        rightPadding: 20
        bottomPadding: 11.5
        spacing: 16

        AccountSection {
            width: sections.sectionWidth
            launcher: root.launcher
            actions: settingsActions
        }

        LauncherSection {
            width: sections.sectionWidth
            launcher: root.launcher
        }

        LogViewSection {
            width: sections.sectionWidth
            launcher: root.launcher
        }

        // Below the fold at the start.
        AfterFirstFrame {
            width: sections.sectionWidth
            file: Qt.resolvedUrl("ServiceSection.qml")
            initialProperties: ({ launcher: root.launcher, actions: settingsActions })
        }
    }
}
