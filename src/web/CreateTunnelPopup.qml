import QtQuick
import QtWebChannel
import QtWebEngine
import Orvane.Web

// The create-tunnel window: the provider's page and nothing else. The page
// talks to the launcher only through the bridge and its shim.
Window {
    id: popup

    objectName: "create-tunnel"

    // The ScriptBridge the page's shim talks to.
    required property QtObject bridge
    required property url pageUrl
    // The provider's host and port, and the SHA-256 of the certificate the
    // local service published for it ("" when none is known).
    required property string pinnedAuthority
    required property string pinnedSha256
    required property bool editing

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

        onCertificateError: function (error) {
            if (support.isPinned(error, popup.pinnedAuthority, popup.pinnedSha256))
                error.acceptCertificate();
            else
                error.rejectCertificate();
        }
        onLoadingChanged: function (request) {
            if (request.status === WebEngineView.LoadStartedStatus)
                loadTimeout.restart();
            else
                loadTimeout.stop();
        }

        Component.onCompleted: {
            channel.registerObject("bridge", popup.bridge);
            webView.userScripts.insert(support.channelScript());
            webView.userScripts.insert(support.shimScript());
            webView.url = popup.pageUrl;
        }
    }

    // A page that has not loaded within a minute is given up, as a request
    // that timed out; the view then shows what the engine shows.
    Timer {
        id: loadTimeout

        interval: 60000
        onTriggered: webView.stop()
    }
}
