#pragma once

#include "DemoProvider.h"
#include "Result.h"
#include "ServiceState.h"
#include "TunnelBook.h"
#include "velmux.pb.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// The provider account the service is signed in to. Signing in has the
// provider check the access key, which takes a moment: meanwhile the user is
// Pending and another sign-in is refused. Signing in while signed in signs
// out first. A newly seen account starts with the provider's demo tunnels;
// the tunnels of the account that is signed in run, and stop when it signs
// out. The account, never its key, is kept in the state, so the next run
// resumes it. Saving, logging and announcing are the owner's (Effects).
class AccountSession {
public:
    struct Effects {
        std::function<void()> save; // the state changed
        std::function<void(Log::Level level, const QString &line)> log;
        // Only the user changed: a sign-in began or failed.
        std::function<void(const User &user)> announceUser;
        // Signed in or out: the whole state and tunnel list are news.
        std::function<void()> announceAll;
    };

    // running says whether the service still answers; the provider's
    // answer to a sign-in is dropped once it does not.
    AccountSession(ServiceState &state, const DemoProvider &provider, TunnelBook &book,
        std::chrono::milliseconds checkTime, std::function<bool()> running, Effects effects);
    AccountSession(const AccountSession &) = delete;
    AccountSession &operator=(const AccountSession &) = delete;

    const User &user() const { return m_user; }
    bool signedIn() const { return m_user.status() == User::LoggedIn; }
    // The account whose tunnels are shown and run; none while signed out
    // or signing in.
    std::optional<int> account() const;

    // Signs in with the access key (blanks around it do not count); done
    // hears how that went, once the provider answered or at once when the
    // request is refused.
    void logIn(const QString &accessKey, std::function<void(const Result<void> &outcome)> done);
    void logOut();
    // Signs the account of the saved state back in, as the service starts.
    void resume();

private:
    void signIn(int account);
    void signOut();

    ServiceState &m_state;
    const DemoProvider &m_provider;
    TunnelBook &m_book;
    std::chrono::milliseconds m_checkTime;
    std::function<bool()> m_running;
    Effects m_effects;
    User m_user;
    // The provider's pending answer goes with the session.
    QObject m_checks;
};
