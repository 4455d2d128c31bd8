/*
 * Holds a gRPC status as a number and a text, and formats it for display. description() builds on
 * codeName(), which copes with codes outside the table.
 */
#include "RpcError.h"

#include <grpcpp/support/status.h>

#include <array>

RpcError::RpcError(int code, QString message)
    : m_code(code)
    , m_message(std::move(message))
{
}

RpcError RpcError::fromStatus(const grpc::Status &status)
{
    return RpcError(status.error_code(), QString::fromStdString(status.error_message()));
}

QString RpcError::codeName() const
{
    // Indexed by the numeric status code, so the order must stay as it is: 14 gives UNAVAILABLE.
    static constexpr std::array<const char *, 17> names = {
        "OK",
        "CANCELLED",
        "UNKNOWN",
        "INVALID_ARGUMENT",
        "DEADLINE_EXCEEDED",
        "NOT_FOUND",
        "ALREADY_EXISTS",
        "PERMISSION_DENIED",
        "RESOURCE_EXHAUSTED",
        "FAILED_PRECONDITION",
        "ABORTED",
        "OUT_OF_RANGE",
        "UNIMPLEMENTED",
        "INTERNAL",
        "UNAVAILABLE",
        "DATA_LOSS",
        "UNAUTHENTICATED",
    };
    // Negative codes are ruled out before the cast to an unsigned type; a code of 99 becomes
    // CODE_99.
    if (m_code >= 0 && static_cast<std::size_t>(m_code) < names.size())
        return QString::fromLatin1(names[static_cast<std::size_t>(m_code)]);
    return QStringLiteral("CODE_%1").arg(m_code);
}

QString RpcError::description() const
{
    // Without a message, code 14 reads "gRPC status 14 (UNAVAILABLE)".
    if (m_message.isEmpty())
        return QStringLiteral("gRPC status %1 (%2)").arg(m_code).arg(codeName());
    return QStringLiteral("%1 (gRPC status %2, %3)").arg(m_message).arg(m_code).arg(codeName());
}
