/*
 * Floods a TLS site on the loopback address from a worker thread. The constructor starts the
 * thread and posts the opening of the connections to it; from then on each socket feeds itself
 * through its own signals and opens its successor when it ends. The counters and the stop flag are
 * atomic because both threads use them.
 */
#include "SiteFlood.h"

#include <QSslSocket>

namespace {

constexpr qint64 junkChunk = qint64(64) * 1024;
const QByteArray request = "GET / HTTP/1.1\r\nHost: flood.example\r\n\r\n";

} // namespace

SiteFlood::SiteFlood(quint16 port, int connections)
    : m_port(port)
{
    m_thread.start();
    // Lives on the worker thread and is parent to the sockets, so deleting it as the thread
    // finishes closes them there.
    auto *context = new QObject;
    context->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, context, &QObject::deleteLater);
    QMetaObject::invokeMethod(context, [this, context, connections] {
        for (int i = 0; i < connections; ++i)
            open(context);
    });
}

SiteFlood::~SiteFlood()
{
    // Set before the thread quits, so sockets that close during the teardown open no successors.
    m_stopping = true;
    m_thread.quit();
    m_thread.wait();
}

void SiteFlood::open(QObject *context)
{
    auto *socket = new QSslSocket(context);
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    const QByteArray junk(junkChunk, 'x');
    // Keeps a chunk in flight: the flood goes exactly as fast as the site
    // takes it in.
    const auto feed = [this, socket, junk] {
        // Writes on only while at most 65536 encrypted bytes wait, which bounds the socket's
        // buffer.
        if (socket->state() != QAbstractSocket::ConnectedState || socket->encryptedBytesToWrite() > junkChunk)
            return;
        m_bytesSent += socket->write(junk);
    };
    QObject::connect(socket, &QSslSocket::encrypted, socket, [this, socket, feed] {
        m_bytesSent += socket->write(request);
        feed();
    });
    QObject::connect(socket, &QSslSocket::encryptedBytesWritten, socket, feed);
    // Answers are read and dropped, so they don't pile up.
    QObject::connect(socket, &QSslSocket::readyRead, socket, [socket] { socket->readAll(); });
    // A connection ends with disconnected(), or, when it never connected,
    // with an error alone; either way the next one takes its place.
    const auto ended = [this, socket, context] {
        // One socket can report its end through both signals; the mark lets only the first count
        // and reconnect.
        if (socket->property("ended").toBool())
            return;
        socket->setProperty("ended", true);
        ++m_closedBySite;
        socket->deleteLater();
        if (!m_stopping)
            open(context);
    };
    QObject::connect(socket, &QSslSocket::disconnected, socket, ended);
    QObject::connect(socket, &QSslSocket::errorOccurred, socket, [socket, ended] {
        if (socket->state() == QAbstractSocket::UnconnectedState)
            ended();
    });
    socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_port, QStringLiteral("flood.example"));
}
