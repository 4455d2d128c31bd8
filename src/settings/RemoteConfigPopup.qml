import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Fusion
import Orvane.Controls
import Orvane.Model

// Asks for the remote management password and hands it to the service,
// which keeps it; the launcher never stores it. Shown as the main window's
// popup; the typed text goes with the popup when it closes.
Pane {
    id: root

    required property ServiceSettings settings
    required property ViewState view

    objectName: "remoteConfigPopup"
    width: Math.min(implicitWidth, 440)
    padding: 16
    background: null

    // An empty password is no answer, and the service's marker for "keep
    // the password" is none either: the popup stays open.
    function update() {
        if (passwordField.text === "")
            return
        if (!root.settings.setRemoteManagementPassword(passwordField.text)) {
            refusal.text = "不能使用 SET 作为密码, 请换一个密码"
            return
        }
        root.close()
    }

    function close() {
        passwordField.clear()
        root.view.popupContent = null
    }

    Shortcut {
        sequence: "Esc"
        onActivated: root.close()
    }
    // "更新" is the default button: Return answers it wherever the focus is.
    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: root.update()
    }

    ColumnLayout {
        spacing: 10

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "配置远程管理"
            font.pixelSize: Theme.titleFontSize
        }

        TextField {
            id: passwordField
            objectName: "passwordField"
            Layout.fillWidth: true
            placeholderText: "管理密码"
            echoMode: TextInput.Password
            focus: true
            Accessible.name: placeholderText
            onTextEdited: refusal.text = ""
        }

        Label {
            id: refusal
            objectName: "passwordRefusal"
            Layout.fillWidth: true
            visible: text !== ""
            color: Theme.dark ? "#ff6961" : "#d70015"
            wrapMode: Text.Wrap
        }

        Label {
            Layout.fillWidth: true
            Layout.maximumWidth: 440 - root.leftPadding - root.rightPadding
            text: "远程管理采用端到端加密进行通信，请设置一个安全的密码来确保其他人无法控制您的启动器\n该功能为专业功能，您需要为自己的设备安全负责，OrvaneFrp 不为误用此功能造成的损失承担任何责任"
            wrapMode: Text.Wrap
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter

            BorderedButton {
                objectName: "cancelButton"
                text: "取消"
                onClicked: root.close()
            }
            BorderedButton {
                objectName: "updateButton"
                text: "更新"
                isDefault: true
                onClicked: root.update()
            }
        }
    }
}
