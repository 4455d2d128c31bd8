// Runs at document creation in the launcher's own script world, the only one
// with the web channel's transport, inside a function that also holds
// qwebchannel.js. It relays between the channel's bridge object and the port
// the page world's shim hands over.
if (window === window.top) {
    window.addEventListener("message", function handover(event) {
        if (event.source !== window || event.data !== "orvane-script-bridge" || event.ports.length !== 1)
            return;
        // The page's own listeners need not see the handover.
        event.stopImmediatePropagation();
        window.removeEventListener("message", handover, true);
        var port = event.ports[0];
        // Looked up now, not when this script ran: the transport may come
        // into this world after its scripts at document creation.
        var transport = window.qt && window.qt.webChannelTransport;
        if (!transport)
            return;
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
    }, true);
}
