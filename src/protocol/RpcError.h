#pragma once

#include <QException>
#include <QString>

namespace grpc {
class Status;
}

// A failed remote call: the gRPC status code and the message the peer (or the
// channel) gave. Carried through QFuture exceptions and stream endings.
class RpcError : public QException {
public:
    RpcError(int code, QString message);

    static RpcError fromStatus(const grpc::Status &status);

    int code() const { return m_code; }
    QString message() const { return m_message; }

    // Canonical gRPC name of the code, such as "UNAVAILABLE".
    QString codeName() const;
    // The text shown to users and written to diagnostics.
    QString description() const;

    void raise() const override { throw *this; }
    RpcError *clone() const override { return new RpcError(*this); }

private:
    int m_code;
    QString m_message;
};
