#pragma once

#include <QList>
#include <QThread>

#include <atomic>

class QSslSocket;

// What a hostile local program can do to the provider site: connections
// that each send one good request and then junk as fast as the site takes
// it, reconnecting whenever the site closes them. Runs on a thread of its
// own so that whoever watches the site keeps an event loop of its own.
class SiteFlood {
public:
    SiteFlood(quint16 port, int connections);
    // Stops the flood and closes its connections.
    ~SiteFlood();
    SiteFlood(const SiteFlood &) = delete;
    SiteFlood &operator=(const SiteFlood &) = delete;

    // Bytes written into the site's connections so far, and how often the
    // site closed one.
    qint64 bytesSent() const { return m_bytesSent.load(); }
    int closedBySite() const { return m_closedBySite.load(); }

private:
    void open(QObject *context);

    const quint16 m_port;
    QThread m_thread;
    std::atomic<qint64> m_bytesSent = 0;
    std::atomic<int> m_closedBySite = 0;
    std::atomic<bool> m_stopping = false;
};
