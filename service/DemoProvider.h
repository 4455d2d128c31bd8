#pragma once

#include "velmux.pb.h"

#include <QHostAddress>
#include <QString>

#include <optional>
#include <vector>

// The provider's account back end, played offline with demo data: accounts
// known by access key, the node list and each account's starting tunnels.
// The nodes are loopback addresses from firstNode on, one each, where the
// tunnels' ports are opened.
class DemoProvider {
public:
    DemoProvider(QString accessKey, QString providerHost, const QHostAddress &firstNode);

    // The account id for an access key, if the key is known.
    std::optional<int> accountForKey(const QString &key) const;
    bool hasAccount(int accountId) const;
    // The signed-in user as the provider describes it.
    User user(int accountId) const;
    NodeList nodes() const;
    bool hasNode(int nodeId) const;
    std::vector<Tunnel> startingTunnels(int accountId) const;
    NotificationList notifications() const;

private:
    QString m_accessKey;
    QString m_providerHost;
    quint32 m_firstNode;
};
