#pragma once

#include "ForwardReport.h"
#include "ForwardRule.h"
#include "TunnelTraffic.h"

#include <QAbstractSocket>
#include <QObject>
#include <QThread>

#include <functional>
#include <map>
#include <memory>
#include <optional>

// The forwarders of the running TCP and UDP tunnels, on a thread of their
// own: however busy the tunnels are, the service's event loop, where the
// gRPC calls are answered, never waits for them, and the service's own work
// never holds up the traffic. Called on the service's thread; what the
// forwarders report comes back to it, as do the outcomes of open().
//
// Requests (open, close) are served in order, so a restart's close frees
// the old port before the new open binds. Work per turn of the forwarders'
// loop is bounded: at most four reads of 256 KiB per connection direction,
// at most 64 datagrams per UDP socket. Switching off, deleting, editing,
// signing out, stopping and the test seam's crash close the tunnel's
// forwarder, its listener and every connection. A killed service's sockets
// are closed by the kernel and nothing inherits them (Qt and the relay open
// every socket close-on-exec, and the folder opener's child processes start
// without them); QTcpServer binds with SO_REUSEADDR, so the next service
// binds the same ports at once although old connections linger in the
// kernel.
class TunnelForwarding : public QObject {
    Q_OBJECT

public:
    struct Failure {
        QAbstractSocket::SocketError error = QAbstractSocket::UnknownSocketError;
        QString text;
    };
    // Runs with no failure when the tunnel's port is bound and forwarding.
    using Opened = std::function<void(const std::optional<Failure> &failure)>;

    explicit TunnelForwarding(const ForwardLimits &limits, QObject *parent = nullptr);
    // Closes every listener and connection, then ends the thread.
    ~TunnelForwarding() override;

    // Binds the rule's port for tunnel id and forwards from it, replacing
    // what the tunnel forwarded before. Requests are served in the order
    // they are made, so a close() before an open() of the same port frees
    // it in time.
    void open(int id, const ForwardRule &rule, const std::shared_ptr<TunnelTraffic> &traffic,
        const ForwardReport &report, const Opened &opened);
    // Closes the tunnel's listener and every connection it carries.
    void close(int id);

private:
    // Runs on the forwarders' thread, after the requests made before.
    void onThread(std::function<void()> work);
    // Hands a call back to the service's thread.
    void onServiceThread(std::function<void()> work);

    const ForwardLimits m_limits;
    QThread m_thread;
    QObject *m_home; // lives on m_thread; the context of work done there
    // Touched on m_thread only.
    std::map<int, std::unique_ptr<QObject>> m_forwarders;
};
