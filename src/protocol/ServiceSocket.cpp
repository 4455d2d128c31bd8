#include "ServiceSocket.h"

#include <QUrl>

#include <sys/un.h>

namespace ServiceSocket {

QString pathIn(const QString &container)
{
    return container + QStringLiteral("/Library/Caches/l.sock");
}

std::string grpcTarget(const QString &socketPath, QString *error)
{
    const QByteArray bytes = socketPath.toUtf8();
    constexpr auto capacity = sizeof(sockaddr_un::sun_path);
    // sun_path needs room for the terminating NUL.
    if (bytes.isEmpty() || static_cast<std::size_t>(bytes.size()) >= capacity) {
        if (error) {
            *error = bytes.isEmpty()
                ? QStringLiteral("The service socket path is empty")
                : QStringLiteral("The service socket path is %1 bytes long; a Unix socket path may "
                                 "have at most %2: %3")
                      .arg(bytes.size())
                      .arg(capacity - 1)
                      .arg(socketPath);
        }
        return {};
    }
    // gRPC reads the target as a URI: a '#', '?' or '%' in a directory name
    // would otherwise cut the path short or garble it.
    return "unix:" + QUrl::toPercentEncoding(socketPath, QByteArrayLiteral("/")).toStdString();
}

} // namespace ServiceSocket
