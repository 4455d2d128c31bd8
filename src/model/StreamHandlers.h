#pragma once

#include "ConnectionTarget.h"

class ComponentVersionCheck;
class LogStore;
class ServiceCommands;
class ServiceMirror;
class TunnelStore;

// Applies what the service's streams bring to the launcher's parts, and
// hands the connection's client to the commands.
// A tunnel update is applied in a later step, but only to the tunnel it was
// meant for when it arrived: a delete or clear and a new add of the same id
// in the same batch do not receive the older record.
class StreamHandlers : public ConnectionTarget {
public:
    struct Parts {
        ServiceMirror &mirror;
        ServiceCommands &commands;
        TunnelStore &tunnels;
        LogStore &logs;
        ComponentVersionCheck &versionCheck;
    };

    explicit StreamHandlers(Parts parts);

    void setRpc(std::optional<VelmuxServiceAsyncClient> client) override;
    void applyStateUpdate(const StateUpdate &update) override;
    void applyLog(const Log &log) override;
    void applyTunnelUpdate(const TunnelUpdate &update) override;
    void applyStatsUpdate(const StatsUpdate &update) override;
    QFuture<bool> checkComponentVersions() override;
    void setConnected(bool connected) override;
    void setConnectionError(bool error) override;
    void resetServiceMirrors() override;

private:
    Parts m_parts;
};
