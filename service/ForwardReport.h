#pragma once

#include "velmux.pb.h"

#include <QString>

#include <functional>

// How a forwarder tells what happens to its connections: a level, the frpc
// source location its line carries, and the text. The service turns each
// report into an frpc-style log line of the tunnel, if the frpc log level
// lets it through.
using ForwardReport = std::function<void(Log::Level level, const char *location, const QString &text)>;
