pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Fusion
import Orvane.Controls
import Orvane.Model
import Orvane.Settings

// The launcher's own preferences: tunnel state notifications, starting the
// service at login and the window width that snaps to whole card columns.
Column {
    id: root

    required property LauncherModel launcher

    readonly property var notificationModes: [
        { name: "notification 显示所有", text: "显示所有", value: 0 },
        { name: "notification 隐藏所有", text: "隐藏所有", value: 1 },
        { name: "notification 隐藏启动成功", text: "隐藏启动成功", value: 2 }
    ]

    objectName: "launcherSection"
    spacing: 16

    SectionHeader {
        width: parent.width
        title: "启动器"
    }

    Row {
        spacing: 8

        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: "隧道状态通知"
        }
        SettingsMenu {
            objectName: "notificationMenu"
            anchors.verticalCenter: parent.verticalCenter
            label: "隧道状态通知"
            title: {
                const mode = root.launcher.preferences.notificationMode
                return mode === 0 ? "显示所有" : mode === 1 ? "隐藏所有" : "隐藏启动成功"
            }

            entries: root.notificationModes
            entriesCheckable: true
            currentValue: root.launcher.preferences.notificationMode
            onEntryTriggered: entry => root.launcher.preferences.notificationMode = entry.value
        }
    }

    Row {
        spacing: 16

        ModelSwitch {
            objectName: "launchAtLoginSwitch"
            anchors.verticalCenter: parent.verticalCenter
            text: "登录时启动守护进程"
            value: root.launcher.preferences.launchAtLogin
            onChosen: value => root.launcher.preferences.launchAtLogin = value
        }
        SettingHelpIcon {
            anchors.verticalCenter: parent.verticalCenter
            help: "在登录时自动启动守护进程和隧道 (不包含启动器界面)\n如需自动打开启动器界面请到系统设置里添加"
        }
    }

    Row {
        spacing: 16

        ModelSwitch {
            objectName: "alignWindowWidthSwitch"
            anchors.verticalCenter: parent.verticalCenter
            text: "窗口宽度对齐隧道卡片"
            value: root.launcher.preferences.alignWindowWidth
            onChosen: value => root.launcher.preferences.alignWindowWidth = value
        }
        SettingHelpIcon {
            anchors.verticalCenter: parent.verticalCenter
            help: "拖动主窗口边缘调整宽度时，自动对齐完整的隧道卡片列"
        }
    }
}
