import QtQuick
import Orvane.Controls
import Orvane.Model
import Orvane.App

// The bar under the tab that tells about the service connection and about
// updates. Only the "update ready" banner is a button.
ActionButton {
    id: root

    enum Kind { None, Starting, Unreachable, Ready, Downloading }

    required property LauncherModel launcher

    readonly property int kind: {
        if (!launcher.service.connected)
            return launcher.service.connectionError ? StatusBanner.Unreachable : StatusBanner.Starting
        if (launcher.service.updateStatus === ServiceStatus.Ready)
            return StatusBanner.Ready
        if (launcher.service.updateStatus === ServiceStatus.Downloading && launcher.service.downloadTotal != 0)
            return StatusBanner.Downloading
        return StatusBanner.None
    }

    // As "%.2f" writes it: toFixed would round 0.125 up to "0.13".
    function mebibytes(bytes) {
        return NumberFormat.fixed(bytes / 1048576, 2)
    }

    visible: kind !== StatusBanner.None
    enabled: kind === StatusBanner.Ready
    text: {
        switch (kind) {
        case StatusBanner.Starting:
            return "正在启动守护进程, 请稍等..."
        case StatusBanner.Unreachable:
            return "未连接到守护进程, 大部分功能将不可用, 请尝试重启启动器"
        case StatusBanner.Ready:
            return launcher.service.updateUrl === "" ? "更新准备完成, 点此进行更新" : "有更新可用, 点击此处打开下载页面"
        case StatusBanner.Downloading:
            return "下载更新中... %1MiB/%2MiB".arg(mebibytes(launcher.service.downloadCompleted))
                                            .arg(mebibytes(launcher.service.downloadTotal))
        }
        return ""
    }

    leftPadding: 14
    rightPadding: 14
    topPadding: 6
    bottomPadding: 6
    focusRadius: Theme.panelRadius
    implicitHeight: Math.max(32, implicitContentHeight + topPadding + bottomPadding)

    contentItem: Text {
        objectName: "bannerText"
        text: root.text
        textFormat: Text.PlainText
        color: "white"
        // The regular weight: the CJK face we install has no medium one,
        // so asking for it drew the same letters through one more font
        // engine, made before the first frame.
        font.pixelSize: Theme.headlineFontSize
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: GlassPanel {
        fill: root.kind === StatusBanner.Unreachable ? (Theme.dark ? "#ff9f0a" : "#ff9500") : Qt.rgba(0, 0.5, 0.5, 1)
        sheen: 0.03
        shade: 0.02
    }

    // A constant shape: choosing it in an expression would look up the Qt
    // namespace's enums before the first frame.
    HoverHandler {
        enabled: root.enabled
        cursorShape: Qt.PointingHandCursor
    }

    // An address from the service goes to the browser (the model opens only
    // web addresses); without one the service applies the update itself.
    onClicked: {
        if (launcher.service.updateUrl !== "")
            launcher.openUrl(launcher.service.updateUrl)
        else
            launcher.commands.confirmUpdate()
    }
}
