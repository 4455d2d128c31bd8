/*
 * Holds one hub per kind of update and turns a Kind known only at run time into the matching hub;
 * since the hubs differ in type, forKind needs a callable accepting all four.
 */
#pragma once

#include "StreamHub.h"
#include "velmux.pb.h"

// The clients of the four update streams.
struct ServiceStreams {
    enum class Kind { State, Log, Tunnels, Stats };

    StreamHub<StateUpdate> state;
    StreamHub<Log> log;
    StreamHub<TunnelUpdate> tunnels;
    StreamHub<StatsUpdate> stats;

    template<class Function> void forKind(Kind kind, Function &&function)
    {
        switch (kind) {
        case Kind::State:
            return function(state);
        case Kind::Log:
            return function(log);
        case Kind::Tunnels:
            return function(tunnels);
        case Kind::Stats:
            return function(stats);
        }
    }
};
