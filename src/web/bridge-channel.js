// Runs at document creation in the launcher's own script world, the only one
// with the web channel's transport, inside a function that also holds
// qwebchannel.js. It relays between the channel's bridge object and the port
// the page world's shim hands over.
if (window === window.top && window.qt && window.qt.webChannelTransport) {
    var transport = window.qt.webChannelTransport;
    document.addEventListener("orvane-script-bridge", function (event) {
        var port = event.ports[0];
        new QWebChannel(transport, function (channel) {
            var bridge = channel.objects.bridge;
            bridge.replied.connect(function (token, request, ok, value) {
                port.postMessage([token, request, ok, value]);
            });
            // Setting the handler starts the port: what the page posted
            // meanwhile was held until now.
            port.onmessage = function (message) {
                bridge.postMessage(message.data[0], message.data[1], message.data[2], message.data[3]);
            };
        });
    }, { once: true });
}
