pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Fusion
import Orvane.Controls
import Orvane.Model
import Orvane.Settings

// The account: who is signed in, with the node refresh and the logout, or
// the form that signs in with an access key. The key as typed is kept here,
// with the section, and stays after a login, failed or not.
Column {
    id: root

    required property LauncherModel launcher
    required property SettingsActions actions

    property string token: ""

    readonly property bool connected: launcher.service.connected
    readonly property int userStatus: launcher.service.userStatus

    objectName: "accountSection"
    spacing: 16

    SectionHeader {
        width: parent.width
        title: "账户"
    }

    Row {
        objectName: "signedInForm"
        visible: root.userStatus === ServiceStatus.LoggedIn
        enabled: root.connected

        // Its content is built only for a signed-in account: most starts
        // show the sign-in form. (A Repeater: Qt 6.4's Loader cannot build
        // the bound components of this file.)
        Repeater {
            model: root.userStatus === ServiceStatus.LoggedIn ? 1 : 0

            Row {
                spacing: 12

                Item {
                    objectName: "avatar"
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: 48
                    implicitHeight: 48

                    // While the picture loads, and when there is none: a plain
                    // circle with the name's first letter.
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

                Column {
                    anchors.verticalCenter: parent.verticalCenter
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

                // Set apart from the name by a little more.
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    leftPadding: 12
                    spacing: 12

                    BorderedButton {
                        objectName: "refreshNodesButton"
                        text: "刷新节点列表"
                        enabled: !root.actions.pendingRefresh
                        onClicked: root.actions.refreshNodes()
                    }
                    BorderedButton {
                        objectName: "logoutButton"
                        text: "退出"
                        enabled: !root.actions.pendingLogin
                        onClicked: root.actions.logOut()
                    }
                }
            }
        }
    }

    Row {
        objectName: "signInForm"
        visible: root.userStatus !== ServiceStatus.LoggedIn
        enabled: root.connected && root.userStatus !== ServiceStatus.Pending
        spacing: 8

        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: "登录账户:"
        }
        // Only a signed-out service takes a key; otherwise the field stands
        // for the one the service holds.
        TextField {
            objectName: "tokenField"
            readonly property bool editable: root.userStatus === ServiceStatus.NoLogin
            anchors.verticalCenter: parent.verticalCenter
            width: 200
            placeholderText: "访问密钥"
            readOnly: !editable
            text: editable ? root.token : "****************"
            // The key is a secret: typed, it shows as dots, so it never
            // stands on screen or in a screenshot.
            echoMode: editable ? TextInput.Password : TextInput.Normal
            Accessible.name: placeholderText
            onTextEdited: root.token = text
        }
        BorderedButton {
            objectName: "loginButton"
            anchors.verticalCenter: parent.verticalCenter
            text: root.userStatus === ServiceStatus.Pending ? "登录中..." : "登录"
            enabled: !root.actions.pendingLogin
            onClicked: root.actions.logIn(root.token)
        }
    }
}
