import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Fusion
import Orvane.Controls
import Orvane.Model
import Orvane.App

// What "导出诊断信息" will write, shown before anything is written: the
// bundle's text, secrets already hidden, then the save dialog. Shown as the
// main window's popup.
Pane {
    id: root

    required property LauncherModel launcher

    objectName: "supportBundlePreview"
    width: 640
    padding: 16
    background: null

    function close() {
        root.launcher.view.popupContent = null
    }

    Component.onCompleted: exporter.prepare(root.launcher)

    SupportBundleExport {
        id: exporter
        onSaved: root.close()
        onFailed: reason => root.launcher.view.showWarning("保存诊断信息失败", reason)
    }

    Shortcut {
        sequence: "Esc"
        onActivated: root.close()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "导出诊断信息"
            font.pixelSize: Theme.titleFontSize
        }

        Label {
            Layout.fillWidth: true
            text: "以下内容将原样写入文件。访问密钥、密码和令牌已隐藏。"
            wrapMode: Text.Wrap
        }

        ScrollView {
            Layout.fillWidth: true
            // Room for the rest of the panel in a window of the smallest height.
            Layout.preferredHeight: Math.max(120, Math.min(360, root.Window.height - 220))

            TextArea {
                objectName: "bundleText"
                text: exporter.text
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.NoWrap
                textFormat: TextEdit.PlainText
                font.family: "Noto Sans Mono CJK SC"
                font.pixelSize: 12
                Accessible.name: "诊断信息预览"
                // A sunken field, so the text reads as the file's content.
                background: Rectangle {
                    color: root.palette.window
                    border.width: 1
                    border.color: root.palette.mid
                    radius: 4
                }
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter

            BorderedButton {
                objectName: "cancelButton"
                text: "取消"
                onClicked: root.close()
            }
            BorderedButton {
                objectName: "saveButton"
                text: "保存..."
                onClicked: exporter.save()
            }
        }
    }
}
