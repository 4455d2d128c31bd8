/*
 * Holds the rules for changing the signed-in account's tunnels and for telling others about it.
 * Requests enter through apply(), which checks sign-in, content and existence before handing over
 * to one operation. An operation changes the list in the shared state first, then saves and
 * announces it, and only then starts or stops the tunnel, because doing so can report new run
 * states. Those come back through setRunState(), which looks the tunnel up afresh. The account is
 * asked for on each call, so while signed out the list is simply empty.
 */
#include "TunnelBook.h"

#include <QHostAddress>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Strict: inet_aton would also take "1.2.3" or "010.1.1.1", which nobody
// means as an address to let in.
bool isIpAddress(const QString &text)
{
    // Each part is 0 to 255 without leading zeros: "10" matches the last alternative, while "010"
    // and "256" match none.
    static const QRegularExpression ipv4(QStringLiteral(
        "^(25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)(\\.(25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)){3}$"));
    if (text.contains(QLatin1Char(':')))
        return QHostAddress(text).protocol() == QAbstractSocket::IPv6Protocol;
    return ipv4.match(text).hasMatch();
}

Failure noSuchTunnel(int id)
{
    return Failure { QStringLiteral("隧道不存在: %1").arg(id) };
}

} // namespace

TunnelBook::TunnelBook(ServiceState &state, std::function<std::optional<int>()> signedIn,
    std::function<bool(int node)> nodeExists, Effects effects)
    : m_state(state)
    , m_signedIn(std::move(signedIn))
    , m_validator(std::move(nodeExists))
    , m_effects(std::move(effects))
{
}

QString TunnelBook::signInFirst()
{
    return QStringLiteral("请先登录");
}

TunnelUpdate TunnelBook::message(TunnelUpdate::Action action, const Tunnel &tunnel)
{
    TunnelUpdate update;
    update.set_action(action);
    *update.mutable_tunnel() = tunnel;
    return update;
}

// The span looks straight into the stored vector, so adding or removing a tunnel can leave it
// dangling; fetch it again after such a change.
std::span<Tunnel> TunnelBook::tunnels()
{
    const std::optional<int> account = m_signedIn();
    if (!account)
        return {};
    return m_state.tunnels[*account];
}

std::vector<TunnelUpdate> TunnelBook::listMessages()
{
    std::vector<TunnelUpdate> messages;
    TunnelUpdate clear;
    // Clear goes first so that the receiver starts from an empty list. Two tunnels make three
    // messages, Clear, Add, Add; signed out, Clear goes alone.
    clear.set_action(TunnelUpdate::Clear_);
    messages.push_back(clear);
    for (const Tunnel &tunnel : tunnels())
        messages.push_back(message(TunnelUpdate::Add, tunnel));
    return messages;
}

// The pointer leads into the stored list, so changes through it are changes to the state. Like the
// span, it must not be kept across an addition or removal.
Tunnel *TunnelBook::find(int id)
{
    const std::span<Tunnel> all = tunnels();
    const auto found = std::find_if(all.begin(), all.end(), [id](const Tunnel &t) { return t.id() == id; });
    return found == all.end() ? nullptr : &*found;
}

Result<TunnelUpdate> TunnelBook::apply(const TunnelUpdate &request)
{
    const std::optional<int> account = m_signedIn();
    if (!account)
        return Failure { signInFirst() };
    if (!request.has_tunnel())
        return Failure { QStringLiteral("缺少隧道信息") };
    const Tunnel &requested = request.tunnel();
    const auto action = request.action();
    // Only these two store the request's tunnel. Update uses just its id and enabled flag, and
    // Delete just its id, so neither needs the rest to be valid.
    if (action == TunnelUpdate::Add || action == TunnelUpdate::Edit) {
        const QString problem = m_validator.check(requested);
        if (!problem.isEmpty())
            return Failure { problem };
    }
    if (action == TunnelUpdate::Add)
        return add(*account, requested);
    // Tested before the lookup, so an unsupported action, Clear_ included, is not reported as a
    // missing tunnel.
    if (action != TunnelUpdate::Edit && action != TunnelUpdate::Update && action != TunnelUpdate::Delete)
        return Failure { QStringLiteral("不支持的隧道操作") };
    Tunnel *tunnel = find(requested.id());
    if (!tunnel)
        return noSuchTunnel(requested.id());
    if (action == TunnelUpdate::Edit)
        return edit(*tunnel, requested);
    if (action == TunnelUpdate::Update)
        return switchOnOff(*tunnel, requested.enabled());
    return remove(*account, requested.id());
}

TunnelUpdate TunnelBook::add(int account, const Tunnel &requested)
{
    Tunnel tunnel = requested;
    // Whatever id the request carries is replaced. If nextTunnelId is 7, the tunnel gets 7 and the
    // counter moves to 8 before save() is called.
    tunnel.set_id(m_state.nextTunnelId++);
    // The run fields are the service's to set, so values sent by the client are discarded.
    tunnel.set_state(Tunnel::IDLE);
    tunnel.set_status(0);
    tunnel.set_frpc_state(0);
    m_state.tunnels[account].push_back(tunnel);
    m_effects.save();
    m_effects.log(
        QStringLiteral("Created tunnel %1 (%2)").arg(tunnel.id()).arg(QString::fromStdString(tunnel.name())));
    m_effects.announce(TunnelUpdate::Add, tunnel);
    // Started after the announcement, so that listeners know the tunnel before its run states
    // arrive.
    if (tunnel.enabled())
        m_effects.run(tunnel);
    return message(TunnelUpdate::Add, tunnel);
}

TunnelUpdate TunnelBook::edit(Tunnel &tunnel, const Tunnel &requested)
{
    // The assignment below replaces the whole tunnel, so the run fields are carried across it. The
    // id stays the same, since the tunnel was found by the requested one.
    const Tunnel::State state = tunnel.state();
    const int status = tunnel.status();
    const int frpcState = tunnel.frpc_state();
    tunnel = requested;
    tunnel.set_state(state);
    tunnel.set_status(status);
    tunnel.set_frpc_state(frpcState);
    m_effects.save();
    m_effects.log(
        QStringLiteral("Edited tunnel %1 (%2)").arg(tunnel.id()).arg(QString::fromStdString(tunnel.name())));
    // The launcher applies Update to its list; Edit is only a request.
    m_effects.announce(TunnelUpdate::Update, tunnel);
    const Tunnel edited = tunnel; // restarting announces state changes that may touch the list
    // Runs even when it was enabled before, so that the new settings take effect.
    if (edited.enabled())
        m_effects.run(edited);
    else
        m_effects.stop(edited.id());
    return message(TunnelUpdate::Edit, edited);
}

TunnelUpdate TunnelBook::switchOnOff(Tunnel &tunnel, bool enabled)
{
    // Compared before the flag is overwritten. Switching on a tunnel that is already on neither
    // saves nor restarts it.
    const bool changed = tunnel.enabled() != enabled;
    tunnel.set_enabled(enabled);
    const Tunnel switched = tunnel;
    if (changed) {
        m_effects.save();
        m_effects.log(QStringLiteral("Switched tunnel %1 %2").arg(switched.id()).arg(enabled ? "on" : "off"));
    }
    // Announced even without a change, so every accepted request leads to an update showing the
    // current flag.
    m_effects.announce(TunnelUpdate::Update, switched);
    if (changed && enabled)
        m_effects.run(switched);
    else if (changed)
        m_effects.stop(switched.id());
    return message(TunnelUpdate::Update, switched);
}

TunnelUpdate TunnelBook::remove(int account, int id)
{
    // Only called for a tunnel find() found.
    std::vector<Tunnel> &all = m_state.tunnels[account];
    const auto found = std::find_if(all.begin(), all.end(), [id](const Tunnel &t) { return t.id() == id; });
    // Copied because erasing destroys the entry, while the log, the announcement and the reply
    // still need it.
    const Tunnel removed = *found;
    all.erase(found);
    // The tunnel has already left the list, so a run state reported for this id from here on is
    // ignored by setRunState().
    m_effects.forget(id);
    m_effects.save();
    m_effects.log(
        QStringLiteral("Deleted tunnel %1 (%2)").arg(id).arg(QString::fromStdString(removed.name())));
    m_effects.announce(TunnelUpdate::Delete, removed);
    return message(TunnelUpdate::Delete, removed);
}

Result<void> TunnelBook::authorise(const TunnelAuthRequest &request)
{
    if (!m_signedIn())
        return Failure { signInFirst() };
    const Tunnel *tunnel = find(request.id());
    if (!tunnel)
        return noSuchTunnel(request.id());
    const QString address = QString::fromStdString(request.ip());
    if (!isIpAddress(address))
        return Failure { QStringLiteral("IP 地址无效") };
    m_effects.log(QStringLiteral("Authorised %1 for tunnel %2 (%3)")
                      .arg(address)
                      .arg(tunnel->id())
                      .arg(QString::fromStdString(tunnel->name())));
    return {};
}

void TunnelBook::startEnabled()
{
    for (const Tunnel &tunnel : tunnels()) {
        if (tunnel.enabled())
            m_effects.run(tunnel);
    }
}

// Call this while the account is still signed in; afterwards tunnels() is empty and nothing would
// be stopped. The enabled flags are left alone, so startEnabled() can start the same tunnels
// again.
void TunnelBook::stopAll()
{
    for (Tunnel &tunnel : tunnels()) {
        m_effects.forget(tunnel.id());
        // Idle tunnels have no change to announce.
        if (tunnel.state() != Tunnel::IDLE) {
            tunnel.set_state(Tunnel::IDLE);
            m_effects.announce(TunnelUpdate::Update, tunnel);
        }
    }
}

// A report may arrive after its tunnel was deleted or the account signed out, and is then dropped.
// Nothing is saved here, as only the run state changes.
void TunnelBook::setRunState(int id, Tunnel::State state)
{
    Tunnel *tunnel = find(id);
    if (!tunnel)
        return;
    tunnel->set_state(state);
    m_effects.announce(TunnelUpdate::Update, *tunnel);
}
