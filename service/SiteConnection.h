#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <chrono>

class QSslConfiguration;
class QSslSocket;
class SitePages;

// One client of the provider site: a TLS connection that carries one
// request after another (HTTP/1.1 keep-alive), answered in order. Whatever
// the client sends or leaves unsent, it costs the site a bounded amount:
// at most HttpRequestHead::maxSize of unread request and one answer are
// held, a request announcing a body is refused before any of the body is
// read, and every wait has a deadline.
//
// In detail: request line and headers at most 16 KiB (431 and close);
// malformed requests 400 and close (junk is told apart from a slow request
// as soon as its first bytes cannot start a request); other HTTP versions
// 505. A request that announces a body (Content-Length above 0, any
// Transfer-Encoding) is refused before any of it is read, 405 for other
// methods and 413 for GET and HEAD, and the connection closes with the
// answer; the socket takes at most 16 KiB off the network (its read
// buffer), so the rest waits in the kernel and TCP holds the client back.
// The next request is read only when the last answer has left (pipelined
// requests are answered in order, one per turn of the event loop). A
// refusal gets 2 s to leave before the connection is cut; "Connection:
// close" (and HTTP/1.0 without keep-alive) closes after the answer. The
// limits are set through ServiceOptions, which tests shorten.
// bench_providersite measures a real service under such clients.
class SiteConnection : public QObject {
    Q_OBJECT

public:
    struct Limits {
        std::chrono::milliseconds handshake { 10000 };
        // From the end of the handshake, or from the first byte of a later
        // request, until its head is complete.
        std::chrono::milliseconds request { 10000 };
        // Between requests on a kept-alive connection.
        std::chrono::milliseconds idle { 30000 };
        // An answer that makes no progress towards the client for this long.
        std::chrono::milliseconds write { 10000 };
    };

    // Takes over an accepted socket and starts the TLS handshake.
    SiteConnection(qintptr descriptor, const QSslConfiguration &tls, const SitePages &pages,
        const Limits &limits, QObject *parent);

    // Whether an answer is still on its way out.
    bool isAnswering() const;
    // When the client last sent or took anything, or connected.
    std::chrono::steady_clock::time_point lastActivity() const { return m_lastActivity; }

    // Ends the connection at once; finished() follows.
    void drop();

Q_SIGNALS:
    // The connection is over; the object deletes itself with the next turn
    // of the event loop.
    void finished(SiteConnection *connection);

private:
    // What the connection waits for, each with its own deadline.
    enum class Waiting { Handshake, Request, Answer, Idle, Closing };

    void expect(Waiting what);
    void onEncrypted();
    void onReadyRead();
    void onWritten();
    void pull();
    void serveNext();
    void answer(const QByteArray &http, bool closing);
    void finish();
    void touch();

    QSslSocket *m_socket;
    const SitePages &m_pages;
    const Limits m_limits;
    QTimer m_deadline;
    QByteArray m_buffer;
    std::chrono::steady_clock::time_point m_lastActivity;
    Waiting m_waiting = Waiting::Handshake;
    bool m_finished = false;
};
