// Runs at document creation in the page's own world, inside a function that
// also holds qwebchannel.js, so the page sees neither the channel nor its
// transport: only window.webkit.messageHandlers.<name>.postMessage(body),
// which returns a promise settled by the launcher's answer.
var handlerNames = ["OrvaneLauncher", "CreateTunnel"];
// Only the main frame gets a transport; a sub-frame is answered here, or its
// promise would never settle.
var transport = null;
if (window === window.top && window.qt && window.qt.webChannelTransport)
    transport = window.qt.webChannelTransport;
try {
    delete window.qt;
} catch (e) {
    window.qt = undefined;
}

var tokenBytes = new Uint8Array(16);
window.crypto.getRandomValues(tokenBytes);
var documentToken = Array.prototype.map.call(tokenBytes, function (byte) {
    return (byte + 256).toString(16).slice(1);
}).join("");

var nextRequest = 1;
var pending = Object.create(null);
var bridge = null;
var waiting = [];

if (transport) {
    new QWebChannel(transport, function (channel) {
        bridge = channel.objects.bridge;
        bridge.replied.connect(function (token, request, ok, value) {
            if (token !== documentToken || !(request in pending))
                return;
            var settle = pending[request];
            delete pending[request];
            if (ok)
                settle.resolve(value === null ? undefined : value);
            else
                settle.reject(new Error(value));
        });
        var queued = waiting;
        waiting = [];
        queued.forEach(function (send) { send(); });
    });
}

function post(name, body) {
    return new Promise(function (resolve, reject) {
        if (!transport) {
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
        var send = function () { bridge.postMessage(documentToken, request, name, payload); };
        if (bridge)
            send();
        else
            waiting.push(send);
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
