#pragma once

#include <QHostAddress>
#include <QString>

#include <chrono>

// What one tunnel forwards: from its remote port on the node's address to
// the local service.
struct ForwardRule {
    QString name; // the tunnel's, for its log lines
    bool udp = false;
    QHostAddress address; // the node's
    quint16 port = 0; // the remote port
    QString targetHost; // an address or a host name
    quint16 targetPort = 0;

    QString target() const { return targetHost + QLatin1Char(':') + QString::number(targetPort); }
};

// What one tunnel may hold open at once.
struct ForwardLimits {
    // Connections (TCP) or peer mappings (UDP) per tunnel; one more is
    // turned away.
    int connections = 256;
    // A UDP peer's mapping, with its socket towards the local service, ends
    // after this long without a datagram either way.
    std::chrono::milliseconds udpIdle { 60000 };
};
