#pragma once

#include "Result.h"
#include "ServiceState.h"
#include "TunnelValidator.h"
#include "velmux.pb.h"

#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <vector>

// The signed-in account's tunnels, as the service state keeps them: adds,
// edits, switches and deletes them as the launcher asks, lets visitors'
// addresses in, and follows their processes' run states. Every change is
// saved, written to the service log and announced to the clients, and the
// tunnel's process is started, restarted or stopped to match; how is the
// owner's business (Effects), so the book needs neither a socket nor
// processes. A new tunnel takes the next id of the state, never one used
// before. Signed out, the book holds nothing and refuses every request.
class TunnelBook {
public:
    struct Effects {
        std::function<void()> save; // the state changed
        std::function<void(const QString &line)> log;
        std::function<void(TunnelUpdate::Action action, const Tunnel &tunnel)> announce;
        // Starts the tunnel's process, or restarts it with new settings.
        std::function<void(const Tunnel &tunnel)> run;
        // Stops the process the usual way, which reports its run states.
        std::function<void(int id)> stop;
        // Ends the process at once, without a word: its tunnel is gone.
        std::function<void(int id)> forget;
    };

    // signedIn says which account is signed in, if any; nodeExists whether
    // a tunnel's node is one the provider offers.
    TunnelBook(ServiceState &state, std::function<std::optional<int>()> signedIn,
        std::function<bool(int node)> nodeExists, Effects effects);

    // What every request of an account is refused with while none is
    // signed in.
    static QString signInFirst();
    // A message about one tunnel, for the clients' tunnel stream.
    static TunnelUpdate message(TunnelUpdate::Action action, const Tunnel &tunnel);

    // None while signed out.
    std::span<Tunnel> tunnels();
    // A whole list for a client: Clear, then an Add for each tunnel.
    std::vector<TunnelUpdate> listMessages();

    // Carries out the launcher's Add, Edit, Update (switching on or off, for
    // which only id and enabled count) or Delete, and answers with the
    // tunnel as it is now. An edited tunnel keeps its run state.
    Result<TunnelUpdate> apply(const TunnelUpdate &request);
    // Lets an IPv4 or IPv6 address in to one of the tunnels.
    Result<void> authorise(const TunnelAuthRequest &request);

    // Starts the process of each enabled tunnel, as after signing in.
    void startEnabled();
    // Ends every process; each tunnel that ran is announced back at IDLE.
    void stopAll();
    // A tunnel's process reports its run state; unknown ids are ignored.
    void setRunState(int id, Tunnel::State state);

private:
    Tunnel *find(int id);
    TunnelUpdate add(int account, const Tunnel &requested);
    TunnelUpdate edit(Tunnel &tunnel, const Tunnel &requested);
    TunnelUpdate switchOnOff(Tunnel &tunnel, bool enabled);
    TunnelUpdate remove(int account, int id);

    ServiceState &m_state;
    std::function<std::optional<int>()> m_signedIn;
    TunnelValidator m_validator;
    Effects m_effects;
};
