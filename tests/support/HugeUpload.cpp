/*
 * Streams a large POST body over TLS to a local port, reporting the body bytes handed to the
 * socket and the status line. A disconnect or 60 seconds ends it early, leaving a short count.
 */
#include "HugeUpload.h"

#include <QElapsedTimer>
#include <QSslSocket>

HugeUpload HugeUpload::post(quint16 port, qint64 bodySize, const std::function<void()> &progress)
{
    HugeUpload upload;
    QSslSocket socket;
    socket.setPeerVerifyMode(QSslSocket::VerifyNone);
    socket.connectToHostEncrypted(
        QStringLiteral("127.0.0.1"), port, QStringLiteral("www.orvanefrp.localhost"));
    if (!socket.waitForEncrypted(20000))
        return upload;
    socket.write("POST /_launcher/create-tunnel HTTP/1.1\r\nHost: www.orvanefrp.localhost\r\nContent-Length: "
        + QByteArray::number(bodySize) + "\r\n\r\n");
    const QByteArray chunk(qsizetype(256) * 1024, 'b');
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    while (upload.bodyBytesWritten < bodySize && socket.state() == QAbstractSocket::ConnectedState
        && clock.elapsed() < 60000) {
        // Queuing only below one 256 KiB chunk of backlog bounds memory and keeps the count near
        // what was sent. The last chunk is trimmed: 300 KiB goes as 256 and 44.
        if (socket.encryptedBytesToWrite() < chunk.size())
            upload.bodyBytesWritten += socket.write(chunk.left(bodySize - upload.bodyBytesWritten));
        socket.waitForBytesWritten(50);
        answer += socket.readAll();
        if (progress)
            progress();
    }
    answer += socket.readAll();
    upload.statusLine = answer.left(answer.indexOf("\r\n"));
    return upload;
}
