pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Fusion
import QtQuick.Layouts
import QtWebChannel
import QtWebEngine
import Orvane.Web

// The create-tunnel window: the provider's page and nothing else. The page
// talks to the launcher only through the bridge and its shim.
//
// "创建隧道" or "编辑隧道", 725–1000 × 400 and up. When the page cannot be
// loaded (no site published, a failed load, a certificate that is not the
// published one, or no answer within 20 s) the view's own error page is off
// and the window shows our message over it ("无法打开创建隧道页面" and what
// happened) with a "重试" button, which has the keyboard focus; a retry asks
// CreateTunnelWindows for the published address again. The view accepts a
// certificate error only through WebBridgeSupport::isPinned. Closing hides
// the window and deletes it.
Window {
    id: popup

    objectName: "create-tunnel"

    // The ScriptBridge the page's shim talks to.
    required property QtObject bridge
    // Where the local service serves the page now (empty when it publishes
    // no site), the host and port it serves on, and the SHA-256 of the
    // certificate it published.
    required property url pageUrl
    required property string pinnedAuthority
    required property string pinnedSha256
    required property bool editing
    // What went wrong with the last load, in the user's words; empty while
    // the page loads or is shown.
    property string failure: ""
    property alias loadTimeoutMs: loadTimeout.interval

    // Asks for the page's address again, before a retry: the service may
    // have restarted, on another port.
    signal refreshRequested

    function load() {
        failure = "";
        if (pageUrl.toString() === "") {
            failure = "本地服务没有提供这个页面，请确认它正在运行。";
        } else if (webView.url.toString() === pageUrl.toString()) {
            webView.reload();
        } else {
            webView.url = pageUrl;
        }
    }

    function retry() {
        refreshRequested();
        load();
    }

    function failureText(request) {
        switch (request.errorDomain) {
        case WebEngineView.CertificateErrorDomain:
            return "网站出示的证书不是本地服务发布的证书。";
        case WebEngineView.HttpStatusCodeDomain:
            return "网站返回了错误 " + request.errorCode + "。";
        case WebEngineView.ConnectionErrorDomain:
        case WebEngineView.DnsErrorDomain:
            return "本地服务的网站没有应答。";
        default:
            return "页面载入失败（错误 " + request.errorCode + "）。";
        }
    }

    title: editing ? "编辑隧道" : "创建隧道"
    minimumWidth: 725
    width: 880
    maximumWidth: 1000
    minimumHeight: 400
    height: 600

    WebBridgeSupport {
        id: support
    }

    WebChannel {
        id: channel
    }

    WebEngineView {
        id: webView

        objectName: "webView"
        anchors.fill: parent
        webChannel: channel
        webChannelWorld: support.channelWorld
        // A failed load shows our own message over the view, never the
        // engine's page in another language.
        settings.errorPageEnabled: false

        onCertificateError: function (error) {
            if (support.isPinned(error, popup.pinnedAuthority, popup.pinnedSha256))
                error.acceptCertificate();
            else
                error.rejectCertificate();
        }
        onLoadingChanged: function (request) {
            if (request.status === WebEngineView.LoadStartedStatus) {
                loadTimeout.restart();
            } else {
                loadTimeout.stop();
                if (request.status === WebEngineView.LoadFailedStatus)
                    popup.failure = popup.failureText(request);
            }
        }

        Component.onCompleted: {
            channel.registerObject("bridge", popup.bridge);
            webView.userScripts.insert(support.channelScript());
            webView.userScripts.insert(support.shimScript());
            popup.load();
        }
    }

    // The page comes from this machine: one that has not loaded in 20 s
    // will not, as when a program that never answers holds the port.
    Timer {
        id: loadTimeout

        interval: 20000
        onTriggered: {
            webView.stop();
            popup.failure = "本地服务的网站没有应答。";
        }
    }

    // Made only while there is a failure to show: a hidden one would still
    // be read out by screen readers. (A Repeater rather than a Loader: Qt
    // 6.4's Loader cannot build the bound components of this file.)
    Repeater {
        model: popup.failure !== "" ? 1 : 0

        Pane {
            objectName: "loadFailure"
            anchors.fill: parent
            // The retry is a key press away.
            Component.onCompleted: retryButton.forceActiveFocus()

            ColumnLayout {
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                spacing: 12

                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                    text: popup.editing ? "无法打开编辑隧道页面" : "无法打开创建隧道页面"
                    font.pixelSize: 17
                    font.bold: true
                }
                Label {
                    objectName: "failureText"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: popup.failure
                }
                Button {
                    id: retryButton

                    objectName: "retryButton"
                    Layout.alignment: Qt.AlignHCenter
                    text: "重试"
                    Accessible.name: text
                    onClicked: popup.retry()
                    Keys.onReturnPressed: popup.retry()
                    Keys.onEnterPressed: popup.retry()
                }
            }
        }
    }
}
