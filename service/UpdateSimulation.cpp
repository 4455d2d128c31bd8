/*
 * Plays a software update as a small state machine kept in m_update. check() picks the outcome
 * from the configured mode and, for an offer, starts a timer whose ticks call advance() until the
 * status is Ready, which confirm() requires.
 */
#include "UpdateSimulation.h"

#include <algorithm>

namespace {

constexpr quint32 demoUpdateBytes = 24 * 1024 * 1024;
constexpr int downloadSteps = 10;

} // namespace

UpdateSimulation::UpdateSimulation(const ServiceOptions &options, Effects effects)
    : m_mode(options.demoUpdate)
    , m_providerHost(options.providerHost)
    , m_effects(std::move(effects))
{
    m_update.set_service_version(options.serviceVersion.toStdString());
    m_update.set_frpc_version(options.frpcVersion.toStdString());
    m_download.setInterval(options.simulationStep);
    m_download.callOnTimeout([this] { advance(); });
}

SoftwareUpdate UpdateSimulation::check()
{
    // A repeated check returns here without announcing anything, so it cannot set a running
    // download back to zero. After NoUpdate or Failed the check is played again.
    const auto status = m_update.status();
    if (status == SoftwareUpdate::Downloading || status == SoftwareUpdate::Ready)
        return m_update;
    switch (m_mode) {
    case ServiceOptions::DemoUpdate::None:
        m_update.set_status(SoftwareUpdate::NoUpdate);
        m_effects.log(Log::Info, QStringLiteral("Update check: this is the latest version"));
        break;
    case ServiceOptions::DemoUpdate::Fail:
        m_update.set_status(SoftwareUpdate::Failed);
        m_effects.log(Log::Warn, QStringLiteral("Update check failed: the update server did not answer"));
        break;
    case ServiceOptions::DemoUpdate::Offer:
        m_update.set_status(SoftwareUpdate::Downloading);
        m_update.set_download_total(demoUpdateBytes);
        m_update.set_download_completed(0);
        m_update.set_release_note("演示更新: 修复了若干问题, 提升了稳定性。");
        m_update.set_update_url(QStringLiteral("https://%1/download").arg(m_providerHost).toStdString());
        m_effects.log(Log::Info, QStringLiteral("Update check: a new version is available; downloading"));
        // The first tick comes after this call returns, so clients hear of the download at zero
        // bytes before any progress.
        m_download.start();
        break;
    }
    m_effects.announce(m_update);
    return m_update;
}

void UpdateSimulation::advance()
{
    // The total is 25165824 bytes and the whole-number step 2516582, so ten ticks reach 25165820
    // and an eleventh adds the last 4. Capping at the total makes the equality test below come
    // true.
    const quint32 completed = std::min(
        m_update.download_total(), m_update.download_completed() + m_update.download_total() / downloadSteps);
    m_update.set_download_completed(completed);
    if (completed == m_update.download_total()) {
        m_update.set_status(SoftwareUpdate::Ready);
        m_download.stop();
        m_effects.log(Log::Info, QStringLiteral("The update is downloaded and ready to install"));
    }
    m_effects.announce(m_update);
}

// Changes no state itself: the status stays Ready, so confirming again succeeds again.
Result<void> UpdateSimulation::confirm()
{
    if (m_update.status() != SoftwareUpdate::Ready)
        return Failure { QStringLiteral("当前没有可安装的更新") };
    m_effects.log(Log::Info, QStringLiteral("Installing the update; the service exits to restart"));
    return {};
}

// The status is left as it was, so after a halt in mid-download check() still answers Downloading
// and does not restart the timer.
void UpdateSimulation::halt()
{
    m_download.stop();
}
