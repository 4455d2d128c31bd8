/*
 * Answers each TCP connection with the page stored under the requested path, or an empty 404, and
 * then closes it. For TLS, useNewCertificate() has to succeed before a client connects, since each
 * new socket takes the certificate and key as they are at that moment. fingerprint() hashes that
 * same certificate, so its result changes with every new one.
 */
#include "TestSite.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSslSocket>

bool TestSite::useNewCertificate(const QString &directory)
{
    const QString keyPath = directory + QStringLiteral("/key.pem");
    const QString certificatePath = directory + QStringLiteral("/certificate.pem");
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
        { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
            QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes"),
            QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
            QStringLiteral("/CN=test site"), QStringLiteral("-addext"),
            QStringLiteral("subjectAltName=DNS:www.orvanefrp.localhost"), QStringLiteral("-keyout"), keyPath,
            QStringLiteral("-out"), certificatePath });
    // Blocks for up to 30 seconds; a program that cannot start also makes the wait return false.
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        return false;
    QFile key(keyPath);
    QFile certificate(certificatePath);
    if (!key.open(QIODevice::ReadOnly) || !certificate.open(QIODevice::ReadOnly))
        return false;
    // The key type must match the one requested from openssl. Unparsable data gives null objects,
    // which the return value reports.
    m_key = QSslKey(key.readAll(), QSsl::Ec);
    m_certificate = QSslCertificate(certificate.readAll());
    return !m_key.isNull() && !m_certificate.isNull();
}

QString TestSite::fingerprint() const
{
    return QString::fromLatin1(m_certificate.digest(QCryptographicHash::Sha256).toHex());
}

void TestSite::incomingConnection(qintptr descriptor)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QSslSocket::sslErrors, socket, [socket] { socket->abort(); });
    connect(socket, &QSslSocket::readyRead, socket, [this, socket] {
        // Waits for a whole request line. The flag stops header bytes that arrive later from
        // causing a second response.
        if (!socket->canReadLine() || socket->property("answered").toBool())
            return;
        socket->setProperty("answered", true);
        // "GET /a HTTP/1.1" splits into three parts, and part 1 is "/a". A query string stays in
        // the path, so it must match the stored key too.
        const QList<QByteArray> requestLine = socket->readLine().split(' ');
        const QString path = requestLine.size() > 1 ? QString::fromLatin1(requestLine[1]) : QString();
        const auto page = m_pages.constFind(path);
        const QByteArray status = page == m_pages.cend() ? "404 Not Found" : "200 OK";
        const QByteArray body = page == m_pages.cend() ? QByteArray() : *page;
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n"
            + body);
        // Closes only after the pending response bytes are written.
        socket->disconnectFromHost();
    });
    // Without the handshake a QSslSocket works as an ordinary TCP socket, so the handlers above
    // serve both modes.
    if (m_plain)
        return;
    socket->setLocalCertificate(m_certificate);
    socket->setPrivateKey(m_key);
    socket->startServerEncryption();
}
