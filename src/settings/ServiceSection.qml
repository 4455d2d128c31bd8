pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Fusion
import Orvane.Controls
import Orvane.Model
import Orvane.Settings

// The settings the service keeps, and under a warning the advanced ones.
// Each needs a live service: without one the controls stay disabled, except
// the working directory's button, which has nothing to say then.
ColumnLayout {
    id: root

    required property LauncherModel launcher
    required property SettingsActions actions

    readonly property bool connected: launcher.service.connected

    readonly property var logLevels: [
        { text: "跟踪 [Trace]", value: "trace" },
        { text: "调试 [Debug]", value: "debug" },
        { text: "信息 [Info]", value: "info" },
        { text: "警告 [Warn]", value: "warn" },
        { text: "错误 [Error]", value: "error" }
    ]

    objectName: "serviceSection"
    spacing: 16

    SectionHeader {
        Layout.fillWidth: true
        title: "核心服务"
    }

    ModelSwitch {
        objectName: "bypassProxySwitch"
        text: "绕过系统代理"
        enabled: root.connected
        value: root.launcher.settings.bypassProxy
        onChosen: value => root.launcher.settings.bypassProxy = value
    }

    RowLayout {
        spacing: 16

        ModelSwitch {
            objectName: "autoUpdateCheckSwitch"
            text: "自动检查更新"
            enabled: root.connected
            value: root.launcher.settings.autoUpdateCheck
            onChosen: value => root.launcher.settings.autoUpdateCheck = value
        }
        BorderedButton {
            objectName: "checkUpdateButton"
            text: "立即检查"
            enabled: root.connected && root.launcher.settings.autoUpdateCheck && !root.actions.checkingUpdate
            onClicked: root.actions.checkForUpdate()
        }
    }

    RowLayout {
        spacing: 8

        Label {
            text: "frpc 日志等级"
        }
        SettingsMenu {
            objectName: "logLevelMenu"
            label: "frpc 日志等级"
            title: root.logLevels.find(level => level.value === root.launcher.settings.frpcLogLevel)?.text ?? ""

            entries: root.logLevels.map(level => ({ name: "logLevel " + level.value, text: level.text, value: level.value }))
            entriesCheckable: true
            currentValue: root.launcher.settings.frpcLogLevel
            onEntryTriggered: entry => root.launcher.settings.frpcLogLevel = entry.value
        }
    }

    SectionHeader {
        objectName: "advancedHeader"
        Layout.fillWidth: true
        title: "高级设置"
        warning: "修改前请仔细阅读帮助文档, 如果您不清楚这些功能的作用, 请不要进行任何修改"
    }

    RowLayout {
        spacing: 16

        ModelSwitch {
            objectName: "forceTlsSwitch"
            text: "强制使能 frpc TLS"
            enabled: root.connected
            value: root.launcher.settings.frpcForceTls
            onChosen: value => root.launcher.settings.frpcForceTls = value
        }
        SettingHelpIcon {
            help: "使 frpc 全程使用 TLS 加密流量, 将有效增大 CPU 占用并显著提高延迟"
        }
    }

    RowLayout {
        spacing: 8

        Label {
            text: "流量优化策略"
        }
        // The title runs the number on ("模式7"); the items space it
        // ("模式 7").
        SettingsMenu {
            objectName: "trafficMenu"
            label: "流量优化策略"
            title: {
                const value = root.launcher.settings.frpcTrafficOpt
                return value === 0 ? "自动" : "模式" + value
            }

            entries: Array.from({ length: 11 }, (_, mode) => ({ name: "traffic " + mode, text: mode === 0 ? "自动" : "模式 " + mode, value: mode }))
            entriesCheckable: true
            currentValue: root.launcher.settings.frpcTrafficOpt
            onEntryTriggered: entry => root.launcher.settings.frpcTrafficOpt = entry.value
        }
    }

    RowLayout {
        spacing: 16

        // Only a service that holds a password can be managed remotely.
        ModelSwitch {
            objectName: "remoteManagementSwitch"
            text: "启用远程管理"
            enabled: root.connected && root.launcher.settings.remoteManagementPasswordSet
            value: root.launcher.settings.remoteManagement
            onChosen: value => root.launcher.settings.remoteManagement = value
        }
        SettingHelpIcon {
            help: "通过 Orvane Frp 管理启动器, 该功能由端到端加密保护, 启用前需先设置密码"
        }
        RemotePasswordButton {
            objectName: "setPasswordButton"
            launcher: root.launcher
        }
    }

    RowLayout {
        spacing: 16

        ModelSwitch {
            objectName: "advancedModeSwitch"
            text: "专业用户模式"
            enabled: root.connected
            value: root.launcher.preferences.advancedMode
            onChosen: value => root.launcher.preferences.advancedMode = value
        }
        SettingHelpIcon {
            help: "操作不当可能造成【隧道功能异常、数据异常】等一系列使用问题，甚至可能造成您的【设备遭到攻击】，出现财产损失。启用前请确保您已具有【能理解自己到底在做什么】的能力"
        }
    }

    BorderedButton {
        objectName: "openWorkingDirectoryButton"
        text: "打开工作目录"
        onClicked: root.actions.openWorkingDirectory()
    }
}
