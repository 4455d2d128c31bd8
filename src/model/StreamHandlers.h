#pragma once

#include "ConnectionTarget.h"

class ComponentVersionCheck;
class LauncherModel;

// Applies what the service's streams bring to the launcher model, and hands
// the connection the model's client, flags and version check.
class StreamHandlers : public ConnectionTarget {
public:
    StreamHandlers(LauncherModel &model, ComponentVersionCheck &versionCheck);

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
    LauncherModel &m_model;
    ComponentVersionCheck &m_versionCheck;
};
