#pragma once

#include "TunnelTraffic.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTimer>

#include <atomic>

class QSocketNotifier;

// One visitor's connection relayed to the local service and back, on plain
// non-blocking sockets. Qt's sockets close the whole connection as soon as
// the peer stops sending, so they cannot pass a half-close on; here each
// direction ends on its own: when one side has sent its last byte and that
// has been written on, the other side's sending half is shut down, and the
// relay is over when both directions are. A direction holds at most what
// one read brought in (chunkSize) and reads again only once that is
// written on, so a slow reader holds a fast sender back through TCP itself.
class TcpRelay : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype chunkSize = qsizetype(256) * 1024;
    static constexpr int readsPerTurn = 4;
    static constexpr std::chrono::seconds connectTimeout { 10 };

    // Takes over the accepted visitor socket and connects to the local
    // service at host (an address, or a name to look up) and port.
    TcpRelay(int visitor, const QString &host, quint16 port, TunnelTraffic &traffic, QObject *parent);
    ~TcpRelay() override;
    TcpRelay(const TcpRelay &) = delete;
    TcpRelay &operator=(const TcpRelay &) = delete;

    qint64 fromVisitor() const { return m_toTarget.written; }
    qint64 toVisitor() const { return m_toVisitor.written; }

Q_SIGNALS:
    // The local service could not be reached; finished() follows.
    void targetFailed(const QString &error);
    // Emitted once: both directions ended (error empty) or a side broke off.
    void finished(const QString &error);

private:
    // Bytes one way, from one socket to the other.
    struct Flow {
        int from = -1;
        int to = -1;
        QSocketNotifier *readable = nullptr; // on from
        QSocketNotifier *writable = nullptr; // on to
        QByteArray pending; // read from `from`, not yet taken by `to`
        bool ended = false; // `from` sent its last byte
        bool shutDown = false; // and `to` was told so
        qint64 written = 0;
        std::atomic<qint64> *counter = nullptr;
    };

    void connectTo(const QHostAddress &address);
    void checkConnected();
    void startRelaying();
    void pull(Flow &flow);
    void push(Flow &flow, const char *data, qsizetype size);
    void settle(Flow &flow);
    void fail(const QString &error);
    void finish(const QString &error);

    int m_visitor;
    int m_target = -1;
    quint16 m_port;
    TunnelTraffic &m_traffic;
    QSocketNotifier *m_connecting = nullptr;
    QTimer m_deadline;
    Flow m_toTarget;
    Flow m_toVisitor;
    bool m_finished = false;
};
