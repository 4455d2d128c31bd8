import QtQuick
import Orvane.Settings

// The settings tab over the launcher.
SettingsTab {
    objectName: "settingsPage"
}
