#pragma once

#include "velmux.pb.h"

#include <QString>

#include <functional>

// Checks a tunnel the user sends before the service accepts it. Answers with
// the message the launcher shows the user, or an empty string when the tunnel
// is acceptable.
class TunnelValidator {
public:
    explicit TunnelValidator(std::function<bool(int nodeId)> nodeExists);

    QString check(const Tunnel &tunnel) const;

private:
    std::function<bool(int)> m_nodeExists;
};
