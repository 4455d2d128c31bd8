#pragma once

#include <QString>

// Where the service listens: the shared container plus "/Library/Caches/l.sock".
namespace ServiceSocket {

QString pathIn(const QString &container);

// The gRPC address of a socket path, for the client's target and the
// service's listening port alike, or an empty string with *error set when
// the path does not fit a Unix socket address (it is never truncated). The
// path is percent-encoded, as a URI path must be.
std::string grpcTarget(const QString &socketPath, QString *error);

} // namespace ServiceSocket
