#pragma once

#include <QFuture>

// What a tunnel asks of the service; the launcher's commands implement it.
class TunnelCommands {
public:
    virtual ~TunnelCommands() = default;

    // Sends UpdateTunnel carrying only the id and the flag. Succeeds at once,
    // sending nothing, while there is no connection; a failed call fails the
    // future with an RpcError.
    virtual QFuture<void> switchTunnel(qint32 id, bool enabled) = 0;
};
