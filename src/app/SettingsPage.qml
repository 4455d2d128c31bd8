import QtQuick
import QtQuick.Controls.Fusion
import Orvane.Model

// The settings page is still to come.
Label {
    required property LauncherModel launcher

    objectName: "settingsPage"
    text: "设置"
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
