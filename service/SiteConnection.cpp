#include "SiteConnection.h"

#include "HttpRequestHead.h"
#include "SitePages.h"

#include <QSslConfiguration>
#include <QSslSocket>

namespace {

// Time for a refusal to leave before the connection is cut: the client may
// still be sending what it announced, and that is never read.
constexpr std::chrono::milliseconds closingGrace { 2000 };

} // namespace

SiteConnection::SiteConnection(qintptr descriptor, const QSslConfiguration &tls, const SitePages &pages,
    const Limits &limits, QObject *parent)
    : QObject(parent)
    , m_socket(new QSslSocket(this))
    , m_pages(pages)
    , m_limits(limits)
{
    touch();
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &SiteConnection::drop);
    // The socket takes no more off the network than one request head:
    // anything further waits in the kernel, and TCP makes the client wait.
    m_socket->setReadBufferSize(HttpRequestHead::maxSize);
    connect(m_socket, &QSslSocket::encrypted, this, &SiteConnection::onEncrypted);
    connect(m_socket, &QSslSocket::readyRead, this, &SiteConnection::onReadyRead);
    connect(m_socket, &QSslSocket::bytesWritten, this, &SiteConnection::onWritten);
    connect(m_socket, &QSslSocket::encryptedBytesWritten, this, &SiteConnection::onWritten);
    connect(m_socket, &QSslSocket::disconnected, this, &SiteConnection::finish);
    // A failed handshake, a reset or a client gone: nothing more to answer.
    connect(m_socket, &QSslSocket::errorOccurred, this, &SiteConnection::drop);
    if (!m_socket->setSocketDescriptor(descriptor)) {
        QTimer::singleShot(0, this, &SiteConnection::finish);
        return;
    }
    m_socket->setSslConfiguration(tls);
    expect(Waiting::Handshake);
    m_socket->startServerEncryption();
}

bool SiteConnection::isAnswering() const
{
    return m_socket->bytesToWrite() > 0 || m_socket->encryptedBytesToWrite() > 0;
}

void SiteConnection::touch()
{
    m_lastActivity = std::chrono::steady_clock::now();
}

void SiteConnection::expect(Waiting what)
{
    m_waiting = what;
    switch (what) {
    case Waiting::Handshake:
        m_deadline.start(m_limits.handshake);
        break;
    case Waiting::Request:
        m_deadline.start(m_limits.request);
        break;
    case Waiting::Answer:
        m_deadline.start(m_limits.write);
        break;
    case Waiting::Idle:
        m_deadline.start(m_limits.idle);
        break;
    case Waiting::Closing:
        m_deadline.start(closingGrace);
        break;
    }
}

void SiteConnection::onEncrypted()
{
    touch();
    // The first request must come within its own time of the handshake.
    expect(Waiting::Request);
    serveNext();
}

void SiteConnection::onReadyRead()
{
    touch();
    // Bytes after a finished exchange start a new request, and its clock;
    // more bytes of a request already begun do not stop that clock.
    if (m_waiting == Waiting::Idle)
        expect(Waiting::Request);
    serveNext();
}

void SiteConnection::onWritten()
{
    touch();
    if (m_waiting != Waiting::Answer)
        return;
    if (isAnswering()) {
        expect(Waiting::Answer); // it moves: its clock starts again
        return;
    }
    // The answer is out: a request that came with or after it is next.
    const bool more = !m_buffer.isEmpty() || m_socket->bytesAvailable() > 0;
    expect(more ? Waiting::Request : Waiting::Idle);
    serveNext();
}

void SiteConnection::pull()
{
    const qsizetype room = HttpRequestHead::maxSize - m_buffer.size();
    if (room > 0 && m_socket->bytesAvailable() > 0)
        m_buffer += m_socket->read(room);
}

// One request per call: a client that sends many at once is answered one by
// one, each after the last has left, so it never holds more than one answer
// and never keeps the site's thread from its other clients.
void SiteConnection::serveNext()
{
    if ((m_waiting != Waiting::Request && m_waiting != Waiting::Idle) || m_finished)
        return;
    pull();
    HttpRequestHead head;
    qsizetype consumed = 0;
    switch (HttpRequestHead::parse(m_buffer, &head, &consumed)) {
    case HttpRequestHead::Parse::Incomplete:
        return;
    case HttpRequestHead::Parse::Malformed:
        answer(SiteAnswer::refusal(400).toHttp(true, true), true);
        return;
    case HttpRequestHead::Parse::TooLarge:
        answer(SiteAnswer::refusal(431).toHttp(true, true), true);
        return;
    case HttpRequestHead::Parse::UnsupportedVersion:
        answer(SiteAnswer::refusal(505).toHttp(true, true), true);
        return;
    case HttpRequestHead::Parse::Complete:
        break;
    }
    m_buffer.remove(0, consumed);
    const bool get = head.method == "GET" || head.method == "HEAD";
    // The site takes no bodies: one announced is refused before any of it
    // is read, and the connection, whose next bytes would be that body,
    // goes with the answer.
    const SiteAnswer answered = head.announcesBody && get ? SiteAnswer::refusal(413) : m_pages.answer(head);
    const bool closing = head.announcesBody || !head.keepAlive;
    answer(answered.toHttp(head.method != "HEAD", closing), closing);
}

void SiteConnection::answer(const QByteArray &http, bool closing)
{
    m_socket->write(http);
    if (closing) {
        m_buffer.clear();
        expect(Waiting::Closing);
        m_socket->disconnectFromHost();
    } else {
        expect(Waiting::Answer);
    }
}

void SiteConnection::drop()
{
    if (m_finished)
        return;
    m_socket->abort();
    finish();
}

void SiteConnection::finish()
{
    if (std::exchange(m_finished, true))
        return;
    m_deadline.stop();
    Q_EMIT finished(this);
    deleteLater();
}
