#pragma once

#include <grpcpp/support/status.h>

#include <QHash>
#include <QString>

#include <optional>

// Failures that tests impose on methods, by method name ("Login",
// "StreamLog", ...). Lives on the service's event loop.
class MethodFailures {
public:
    void set(const QString &method, const grpc::Status &status) { m_failures.insert(method, status); }
    void clear(const QString &method) { m_failures.remove(method); }

    std::optional<grpc::Status> find(const QString &method) const
    {
        const auto found = m_failures.constFind(method);
        if (found == m_failures.constEnd())
            return std::nullopt;
        return *found;
    }

private:
    QHash<QString, grpc::Status> m_failures;
};
