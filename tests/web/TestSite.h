#pragma once

#include <QHash>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>

// A small web server for the bridge's tests on 127.0.0.1: pages by path,
// over TLS with a certificate made for the test (or plain HTTP), any host
// name. Enough HTTP/1.1 for a browser: one GET per connection.
class TestSite : public QTcpServer {
public:
    // Makes a fresh self-signed certificate with openssl; false if it could not.
    bool useNewCertificate(const QString &directory);
    void setPlain(bool plain) { m_plain = plain; }
    void setPage(const QString &path, const QByteArray &html) { m_pages.insert(path, html); }
    QString fingerprint() const;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    QHash<QString, QByteArray> m_pages;
    QSslCertificate m_certificate;
    QSslKey m_key;
    bool m_plain = false;
};
