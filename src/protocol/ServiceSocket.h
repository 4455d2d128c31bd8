#pragma once

#include <QString>

// Where the service listens: the shared container plus "/Library/Caches/l.sock".
namespace ServiceSocket {

QString pathIn(const QString &container);

// The gRPC target for a socket path, or an empty string with *error set when
// the path does not fit a Unix socket address (it is never truncated).
std::string grpcTarget(const QString &socketPath, QString *error);

} // namespace ServiceSocket
