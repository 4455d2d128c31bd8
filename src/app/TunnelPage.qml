import QtQuick
import Orvane.Model
import Orvane.TunnelViews

// The tunnel tab over the launcher's tunnels and their actions.
TunnelTab {
    required property LauncherModel launcher

    objectName: "tunnelPage"
    tunnels: launcher.tunnels
    actions: launcher.tunnelActions
    advancedMode: launcher.preferences.advancedMode
}
