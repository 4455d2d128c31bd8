#include "ServiceLogging.h"

// Calls as they reach the service's event loop.
Q_LOGGING_CATEGORY(lcServiceRpc, "velmux.service.rpc", QtInfoMsg)
// The server streams' clients.
Q_LOGGING_CATEGORY(lcServiceStreams, "velmux.service.streams", QtInfoMsg)
// The simulated frpc processes.
Q_LOGGING_CATEGORY(lcServiceFrpc, "velmux.service.frpc", QtInfoMsg)
