// Runs at document creation in the page's own world: the page sees only
// window.webkit.messageHandlers.<name>.postMessage(body), which returns a
// promise settled by the launcher's answer.
var handlerNames = ["OrvaneLauncher", "CreateTunnel"];
// The channel lives in the launcher's own script world, which the page
// cannot reach; that world gets the other end of this message port. The
// handover is a posted message, delivered once both worlds' scripts have
// run, whichever ran first. Sub-frames get no port and are answered here.
//
// The handlers are defined on every frame, frozen and not configurable; the
// random token is per document, and only promises of this document are
// settled, so an answer for a document that navigated away is dropped.
// Sub-frames are refused with "Invalid origin". The page never sees
// qt.webChannelTransport or the channel's objects: the relay in the
// launcher's world (QWebEngineScript::ApplicationWorld, the only world with
// the transport and qwebchannel.js) forwards to ScriptBridge::postMessage.
var port = null;
if (window === window.top) {
    var ports = new MessageChannel();
    port = ports.port1;
    window.postMessage("orvane-script-bridge", "*", [ports.port2]);
}

var tokenBytes = new Uint8Array(16);
window.crypto.getRandomValues(tokenBytes);
var documentToken = Array.prototype.map.call(tokenBytes, function (byte) {
    return (byte + 256).toString(16).slice(1);
}).join("");

var nextRequest = 1;
var pending = Object.create(null);

if (port) {
    port.onmessage = function (event) {
        var token = event.data[0], request = event.data[1], ok = event.data[2], value = event.data[3];
        if (token !== documentToken || !(request in pending))
            return;
        var settle = pending[request];
        delete pending[request];
        if (ok)
            settle.resolve(value === null ? undefined : value);
        else
            settle.reject(new Error(value));
    };
}

function post(name, body) {
    return new Promise(function (resolve, reject) {
        if (!port) {
            reject(new Error("Invalid origin"));
            return;
        }
        // The launcher judges the body; what cannot travel as JSON arrives
        // as null and is refused there, after the origin.
        var payload = null;
        try {
            payload = JSON.parse(JSON.stringify(body === undefined ? null : body));
        } catch (e) {
            payload = null;
        }
        var request = nextRequest++;
        pending[request] = { resolve: resolve, reject: reject };
        port.postMessage([documentToken, request, name, payload]);
    });
}

var messageHandlers = {};
handlerNames.forEach(function (name) {
    messageHandlers[name] = Object.freeze({ postMessage: function (body) { return post(name, body); } });
});
Object.defineProperty(window, "webkit", {
    value: Object.freeze({ messageHandlers: Object.freeze(messageHandlers) }),
    configurable: false,
    enumerable: false,
    writable: false,
});
