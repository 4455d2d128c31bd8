#pragma once

#include "PasswordHash.h"
#include "velmux.pb.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <vector>

// Everything the service keeps across restarts: who is signed in, each
// account's tunnels, the configuration and the remote-management password
// hash. The access key itself is never kept.
struct ServiceState {
    std::optional<int> account;
    std::map<int, std::vector<Tunnel>> tunnels; // by account id
    int nextTunnelId = 1;
    ServiceConfig config;
    PasswordHash password;

    static ServiceConfig defaultConfig();
    static ServiceState fresh();

    QByteArray toJson() const;
    // Returns nothing, with *error set, when the text is not a state file we
    // can trust.
    static std::optional<ServiceState> fromJson(const QByteArray &json, QString *error);
};
