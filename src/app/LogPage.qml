import QtQuick
import Orvane.Model
import Orvane.LogViews

// The log tab over the launcher's logs; notices, alerts and links go to
// the launcher.
LogTab {
    id: root

    required property LauncherModel launcher

    objectName: "logPage"
    logs: launcher.logs
    actions: launcher.logActions
    fontSize: launcher.preferences.logFontSize
    wrapsLines: launcher.preferences.logTextWrapping
    onClearRequested: root.launcher.commands.clearLog()
    onNoticeRequested: message => root.launcher.view.showNotice(message)
    onAlertRequested: (title, message) => root.launcher.view.showWarning(title, message)
    onOpenRequested: url => root.launcher.openUrl(url)
}
