#pragma once

#include "Result.h"
#include "ServiceOptions.h"
#include "velmux.pb.h"

#include <QString>
#include <QTimer>

#include <functional>

// The software update as the demo plays it, since there is no update server:
// a check finds nothing, fails, or offers a new version (ServiceOptions::
// demoUpdate), and an offered one downloads a tenth of it each simulation
// step until the whole is there and ready to install. Each change of the
// update's status or progress is written to the service log and announced;
// how is the owner's business (Effects). While a download runs or waits to
// be installed, a check changes nothing.
class UpdateSimulation {
public:
    struct Effects {
        std::function<void(Log::Level level, const QString &line)> log;
        std::function<void(const SoftwareUpdate &update)> announce;
    };

    UpdateSimulation(const ServiceOptions &options, Effects effects);
    UpdateSimulation(const UpdateSimulation &) = delete;
    UpdateSimulation &operator=(const UpdateSimulation &) = delete;

    // The update as it stands, with the versions installed now.
    const SoftwareUpdate &current() const { return m_update; }

    // Checks for a new version and answers with the update as it stands.
    SoftwareUpdate check();
    // Succeeds only once a download is ready; the caller then ends the
    // service so that the new version starts.
    Result<void> confirm();
    // The service is going away: the download goes no further.
    void halt();

private:
    void advance();

    ServiceOptions::DemoUpdate m_mode;
    QString m_providerHost;
    SoftwareUpdate m_update;
    QTimer m_download;
    Effects m_effects;
};
