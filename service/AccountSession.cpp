/*
 * Moves one user record between NoLogin, Pending and LoggedIn and keeps the saved state and the
 * tunnel book in step with it. An accepted key ends in signIn, which resume enters directly with
 * the saved account id, so no key is needed then. signedIn looks at the user record, not at the
 * state's account, so both have to change together.
 */
#include "AccountSession.h"

#include <QTimer>

AccountSession::AccountSession(ServiceState &state, const DemoProvider &provider, TunnelBook &book,
    std::chrono::milliseconds checkTime, std::function<bool()> running, Effects effects)
    : m_state(state)
    , m_provider(provider)
    , m_book(book)
    , m_checkTime(checkTime)
    , m_running(std::move(running))
    , m_effects(std::move(effects))
{
    m_user.set_status(User::NoLogin);
}

std::optional<int> AccountSession::account() const
{
    return signedIn() ? m_state.account : std::nullopt;
}

void AccountSession::logIn(const QString &accessKey, std::function<void(const Result<void> &outcome)> done)
{
    if (m_user.status() == User::Pending) {
        done(Failure { QStringLiteral("正在登录, 请稍候") });
        return;
    }
    const QString key = accessKey.trimmed();
    if (key.isEmpty()) {
        done(Failure { QStringLiteral("请输入访问密钥") });
        return;
    }
    // This comes before the key is checked, so a rejected key leaves the user signed out, not back
    // in the old account.
    if (signedIn())
        signOut();
    m_effects.log(Log::Info, QStringLiteral("Signing in"));
    m_user.Clear();
    m_user.set_status(User::Pending);
    m_effects.announceUser(m_user);

    // The provider takes a moment to check the key.
    QTimer::singleShot(m_checkTime, &m_checks, [this, key, done = std::move(done)] {
        // A stopped service drops the answer without calling done. A session destroyed earlier
        // takes m_checks, the timer's context object, with it, and the timer then never calls
        // this.
        if (!m_running())
            return;
        const std::optional<int> account = m_provider.accountForKey(key);
        if (!account) {
            m_user.Clear();
            m_user.set_status(User::NoLogin);
            m_effects.announceUser(m_user);
            m_effects.log(Log::Warn, QStringLiteral("Sign-in failed: the access key was not accepted"));
            done(Failure { QStringLiteral("登录失败: 访问密钥无效") });
            return;
        }
        m_state.account = account;
        m_effects.save();
        signIn(*account);
        done(Result<void>());
    });
}

void AccountSession::logOut()
{
    if (signedIn())
        signOut();
}

void AccountSession::resume()
{
    if (m_state.account)
        signIn(*m_state.account);
}

void AccountSession::signIn(int account)
{
    m_state.account = account;
    if (!m_state.tunnels.contains(account)) {
        auto tunnels = m_provider.startingTunnels(account);
        // The provider numbers its tunnels from 1, so the state's running counter replaces those
        // ids: with nextTunnelId at 7, three tunnels become 7, 8 and 9 and the counter ends at 10.
        for (Tunnel &tunnel : tunnels)
            tunnel.set_id(m_state.nextTunnelId++);
        m_state.tunnels[account] = std::move(tunnels);
        m_effects.save();
    }
    m_user = m_provider.user(account);
    m_effects.log(Log::Info, QStringLiteral("Signed in as %1").arg(QString::fromStdString(m_user.name())));
    m_effects.announceAll();
    m_book.startEnabled();
}

void AccountSession::signOut()
{
    m_book.stopAll();
    m_state.account.reset();
    m_effects.save();
    m_user.Clear();
    m_user.set_status(User::NoLogin);
    m_effects.announceAll();
    m_effects.log(Log::Info, QStringLiteral("Signed out"));
}
