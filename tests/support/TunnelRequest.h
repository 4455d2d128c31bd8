#pragma once

#include "velmux.pb.h"

// A tunnel request as the launcher sends it to the service.
inline TunnelUpdate tunnelRequest(TunnelUpdate::Action action, const Tunnel &tunnel)
{
    TunnelUpdate update;
    update.set_action(action);
    *update.mutable_tunnel() = tunnel;
    return update;
}
