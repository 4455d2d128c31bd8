pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Fusion
import Orvane.Controls
import Orvane.Model
import Orvane.Settings

// The settings page: the account, the launcher's own preferences, the log
// view's, and the settings the service keeps. Everything shown follows the
// model; what the page keeps itself is the typed access key and whether
// the calls it started are still running.
ScrollView {
    id: root

    required property LauncherModel launcher

    // The access key as typed; it stays after a login, failed or not.
    property string token: ""

    readonly property bool connected: launcher.service.connected
    readonly property int userStatus: launcher.service.userStatus

    readonly property var logLevels: [
        { text: "跟踪 [Trace]", value: "trace" },
        { text: "调试 [Debug]", value: "debug" },
        { text: "信息 [Info]", value: "info" },
        { text: "警告 [Warn]", value: "warn" },
        { text: "错误 [Error]", value: "error" }
    ]
    readonly property var notificationModes: [
        { text: "显示所有", value: 0 },
        { text: "隐藏所有", value: 1 },
        { text: "隐藏启动成功", value: 2 }
    ]
    readonly property string helpSymbol: "questionmark.circle"

    contentWidth: availableWidth
    ScrollBar.vertical.policy: ScrollBar.AlwaysOn

    SettingsActions {
        id: actions
        commands: root.launcher.commands
    }

    ColumnLayout {
        width: root.availableWidth
        spacing: 16

        // Padding: 8 on top, 16 leading, 20 trailing, and 11.5 below the
        // last section.
        ColumnLayout {
            objectName: "accountSection"
            Layout.topMargin: 8
            Layout.leftMargin: 16
            Layout.rightMargin: 20
            spacing: 16

            SectionHeader {
                Layout.fillWidth: true
                title: "账户"
            }

            RowLayout {
                objectName: "signedInForm"
                visible: root.userStatus === ServiceStatus.LoggedIn
                enabled: root.connected

                // Its content is built only for a signed-in account: most
                // starts show the sign-in form. (A Repeater: Qt 6.4's Loader
                // cannot build the bound components of this file.)
                Repeater {
                    model: root.userStatus === ServiceStatus.LoggedIn ? 1 : 0

                    RowLayout {
                        spacing: 12

                        Item {
                            objectName: "avatar"
                            implicitWidth: 48
                            implicitHeight: 48

                            // While the picture loads, and when there is none: a
                            // plain circle with the name's first letter.
                            Rectangle {
                                objectName: "avatarPlaceholder"
                                anchors.fill: parent
                                radius: width / 2
                                color: root.palette.mid
                                visible: !avatarImage.ready

                                Label {
                                    anchors.centerIn: parent
                                    text: root.launcher.service.userName.charAt(0).toUpperCase()
                                    textFormat: Text.PlainText
                                    font.pixelSize: Theme.titleFontSize
                                }
                            }
                            AvatarImage {
                                id: avatarImage
                                objectName: "avatarImage"
                                anchors.fill: parent
                                source: root.launcher.service.userAvatar
                            }
                        }

                        ColumnLayout {
                            spacing: 2

                            Label {
                                objectName: "userTitle"
                                text: "#" + root.launcher.service.userId + " " + root.launcher.service.userName
                                textFormat: Text.PlainText
                                font.pixelSize: Theme.headlineFontSize
                            }
                            Label {
                                objectName: "userSubtitle"
                                text: root.launcher.service.userGroupName + " " + root.launcher.service.userSpeed
                                textFormat: Text.PlainText
                                font.pixelSize: Theme.footnoteFontSize
                                color: root.palette.placeholderText
                            }
                        }

                        BorderedButton {
                            objectName: "refreshNodesButton"
                            Layout.leftMargin: 12
                            text: "刷新节点列表"
                            enabled: !actions.pendingRefresh
                            onClicked: actions.refreshNodes()
                        }
                        BorderedButton {
                            objectName: "logoutButton"
                            text: "退出"
                            enabled: !actions.pendingLogin
                            onClicked: actions.logOut()
                        }
                    }
                }
            }

            RowLayout {
                objectName: "signInForm"
                visible: root.userStatus !== ServiceStatus.LoggedIn
                enabled: root.connected && root.userStatus !== ServiceStatus.Pending
                spacing: 8

                Label {
                    text: "登录账户:"
                }
                // Only a signed-out service takes a key; otherwise the
                // field stands for the one the service holds.
                TextField {
                    objectName: "tokenField"
                    readonly property bool editable: root.userStatus === ServiceStatus.NoLogin
                    Layout.preferredWidth: 200
                    placeholderText: "访问密钥"
                    readOnly: !editable
                    text: editable ? root.token : "****************"
                    // The key is a secret: typed, it shows as dots, so it
                    // never stands on screen or in a screenshot.
                    echoMode: editable ? TextInput.Password : TextInput.Normal
                    Accessible.name: placeholderText
                    onTextEdited: root.token = text
                }
                BorderedButton {
                    objectName: "loginButton"
                    text: root.userStatus === ServiceStatus.Pending ? "登录中..." : "登录"
                    enabled: !actions.pendingLogin
                    onClicked: actions.logIn(root.token)
                }
            }
        }

        ColumnLayout {
            objectName: "launcherSection"
            Layout.leftMargin: 16
            Layout.rightMargin: 20
            spacing: 16

            SectionHeader {
                Layout.fillWidth: true
                title: "启动器"
            }

            RowLayout {
                spacing: 8

                Label {
                    text: "隧道状态通知"
                }
                SettingsMenu {
                    id: notificationMenu
                    objectName: "notificationMenu"
                    label: "隧道状态通知"
                    title: {
                        const mode = root.launcher.preferences.notificationMode
                        return mode === 0 ? "显示所有" : mode === 1 ? "隐藏所有" : "隐藏启动成功"
                    }

                    entries: root.notificationModes
                    entryDelegate: ActionMenuItem {
                        required property var modelData
                        objectName: "notification " + modelData.text
                        text: modelData.text
                        checkable: true
                        checked: root.launcher.preferences.notificationMode === modelData.value
                        onTriggered: {
                            root.launcher.preferences.notificationMode = modelData.value
                            checked = Qt.binding(() => root.launcher.preferences.notificationMode === modelData.value)
                        }
                    }
                }
            }

            RowLayout {
                spacing: 16

                ModelSwitch {
                    objectName: "launchAtLoginSwitch"
                    text: "登录时启动守护进程"
                    value: root.launcher.preferences.launchAtLogin
                    onChosen: value => root.launcher.preferences.launchAtLogin = value
                }
                ToolbarHelpIcon {
                    symbol: root.helpSymbol
                    iconSize: 16
                    controlSize: 32
                    help: "在登录时自动启动守护进程和隧道 (不包含启动器界面)\n如需自动打开启动器界面请到系统设置里添加"
                }
            }

            RowLayout {
                spacing: 16

                ModelSwitch {
                    objectName: "alignWindowWidthSwitch"
                    text: "窗口宽度对齐隧道卡片"
                    value: root.launcher.preferences.alignWindowWidth
                    onChosen: value => root.launcher.preferences.alignWindowWidth = value
                }
                ToolbarHelpIcon {
                    symbol: root.helpSymbol
                    iconSize: 16
                    controlSize: 32
                    help: "拖动主窗口边缘调整宽度时，自动对齐完整的隧道卡片列"
                }
            }
        }

        ColumnLayout {
            objectName: "logSection"
            Layout.leftMargin: 16
            Layout.rightMargin: 20
            spacing: 16

            SectionHeader {
                Layout.fillWidth: true
                title: "日志"
            }

            ModelSwitch {
                objectName: "logWrapSwitch"
                text: "自动换行"
                value: root.launcher.preferences.logTextWrapping
                onChosen: value => root.launcher.preferences.logTextWrapping = value
            }

            RowLayout {
                spacing: 8

                Label {
                    text: "日志字号"
                }
                Slider {
                    id: fontSizeSlider
                    objectName: "logFontSizeSlider"
                    Layout.preferredWidth: 180
                    from: 10
                    to: 20
                    stepSize: 1
                    snapMode: Slider.SnapAlways
                    value: root.launcher.preferences.logFontSize
                    Accessible.name: "日志字号"
                    onMoved: root.launcher.preferences.logFontSize = value
                }
                // Right-aligned in a fixed width, so that "pt" stays put as the
                // number changes (Qt 6.4 cannot ask a font for tabular
                // figures, and a fixed-pitch face would be one more font to
                // load before the window first shows).
                Label {
                    objectName: "logFontSizeLabel"
                    Layout.preferredWidth: 40
                    horizontalAlignment: Text.AlignRight
                    text: Math.trunc(fontSizeSlider.value) + " pt"
                }
            }
        }

        ColumnLayout {
            objectName: "serviceSection"
            Layout.leftMargin: 16
            Layout.rightMargin: 20
            Layout.bottomMargin: 11.5
            spacing: 16

            SectionHeader {
                Layout.fillWidth: true
                title: "核心服务"
            }

            // Below the fold at the start: built once the window has shown
            // its first frame.
            Repeater {
                model: FirstFrame.shown ? 1 : 0

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 16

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
                            enabled: root.connected && root.launcher.settings.autoUpdateCheck && !actions.checkingUpdate
                            onClicked: actions.checkForUpdate()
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

                            entries: root.logLevels
                            entryDelegate: ActionMenuItem {
                                required property var modelData
                                objectName: "logLevel " + modelData.value
                                text: modelData.text
                                checkable: true
                                checked: root.launcher.settings.frpcLogLevel === modelData.value
                                onTriggered: {
                                    root.launcher.settings.frpcLogLevel = modelData.value
                                    checked = Qt.binding(() => root.launcher.settings.frpcLogLevel === modelData.value)
                                }
                            }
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
                        ToolbarHelpIcon {
                            symbol: root.helpSymbol
                            iconSize: 16
                            controlSize: 32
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

                            entries: 11
                            entryDelegate: ActionMenuItem {
                                required property int index
                                objectName: "traffic " + index
                                text: index === 0 ? "自动" : "模式 " + index
                                checkable: true
                                checked: root.launcher.settings.frpcTrafficOpt === index
                                onTriggered: {
                                    root.launcher.settings.frpcTrafficOpt = index
                                    checked = Qt.binding(() => root.launcher.settings.frpcTrafficOpt === index)
                                }
                            }
                        }
                    }

                    RowLayout {
                        spacing: 16

                        // Only a service that holds a password can be managed
                        // remotely.
                        ModelSwitch {
                            objectName: "remoteManagementSwitch"
                            text: "启用远程管理"
                            enabled: root.connected && root.launcher.settings.remoteManagementPasswordSet
                            value: root.launcher.settings.remoteManagement
                            onChosen: value => root.launcher.settings.remoteManagement = value
                        }
                        ToolbarHelpIcon {
                            symbol: root.helpSymbol
                            iconSize: 16
                            controlSize: 32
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
                        ToolbarHelpIcon {
                            symbol: root.helpSymbol
                            iconSize: 16
                            controlSize: 32
                            help: "操作不当可能造成【隧道功能异常、数据异常】等一系列使用问题，甚至可能造成您的【设备遭到攻击】，出现财产损失。启用前请确保您已具有【能理解自己到底在做什么】的能力"
                        }
                    }

                    BorderedButton {
                        objectName: "openWorkingDirectoryButton"
                        text: "打开工作目录"
                        onClicked: actions.openWorkingDirectory()
                    }
                }
            }
        }
    }
}
