#pragma once

#include <QLoggingCategory>

// The service's developer traces, one category per area, on stderr and apart
// from the plain lines on stdout that users and scripts read. Debug traces
// are off unless asked for, e.g. QT_LOGGING_RULES="velmux.service.*.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcServiceRpc)
Q_DECLARE_LOGGING_CATEGORY(lcServiceStreams)
Q_DECLARE_LOGGING_CATEGORY(lcServiceFrpc)
