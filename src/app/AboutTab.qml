pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Fusion
import Orvane.Controls
import Orvane.Model

// The product's name, the three versions a user quotes when reporting a
// problem (launcher / service / frpc), and links to the provider's sites.
Item {
    id: root

    required property LauncherModel launcher

    objectName: "aboutPage"

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 20
        spacing: 0

        Label {
            Layout.preferredHeight: 32
            text: "OrvaneFrp 启动器 (Linux)"
            font.pixelSize: Theme.titleFontSize
            verticalAlignment: Text.AlignVCenter
        }

        Label {
            objectName: "versionLine"
            Layout.topMargin: 16
            Layout.fillWidth: true
            text: "版本: " + (root.launcher.launcherVersion !== "" ? root.launcher.launcherVersion : "未知")
                  + " / " + root.launcher.service.serviceVersion + " / " + root.launcher.service.frpcVersion
            textFormat: Text.PlainText
            font.pixelSize: Theme.bodyFontSize
            wrapMode: Text.Wrap
        }

        Label {
            Layout.topMargin: 16
            text: "© 2026 Orvane. 保留所有权利。"
            font.pixelSize: Theme.bodyFontSize
        }

        Rectangle {
            Layout.topMargin: 16
            Layout.bottomMargin: 16
            Layout.fillWidth: true
            implicitHeight: 1
            color: root.palette.mid
        }

        RowLayout {
            spacing: 16

            Repeater {
                model: [
                    { title: "官网", host: root.launcher.providerHost, path: "/" },
                    { title: "管理面板", host: root.launcher.providerHost, path: "/user/" },
                    { title: "帮助文档", host: root.launcher.providerDocsHost, path: "/" }
                ]

                BorderedButton {
                    id: link
                    required property var modelData
                    objectName: "link " + modelData.title
                    readonly property string address: "https://" + modelData.host + modelData.path
                    // An installation without the host has nowhere to send the user.
                    visible: modelData.host !== ""
                    text: modelData.title
                    onClicked: root.launcher.openUrl(link.address)
                }
            }
        }

        SupportBundleButton {
            objectName: "supportBundleButton"
            Layout.topMargin: 16
            launcher: root.launcher
        }

        Item {
            Layout.fillHeight: true
        }
    }
}
