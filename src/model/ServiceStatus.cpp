/*
 * Checks at compile time that the numbers offered to views equal the protocol's, so a value
 * renumbered on one side stops the build instead of showing a wrong status.
 */
#include "ServiceStatus.h"

#include "velmux.pb.h"

static_assert(int(ServiceStatus::UserUnknown) == User::Unknown && int(ServiceStatus::NoLogin) == User::NoLogin
    && int(ServiceStatus::Pending) == User::Pending && int(ServiceStatus::LoggedIn) == User::LoggedIn);
static_assert(int(ServiceStatus::NoUpdate) == SoftwareUpdate::NoUpdate
    && int(ServiceStatus::Downloading) == SoftwareUpdate::Downloading
    && int(ServiceStatus::Ready) == SoftwareUpdate::Ready
    && int(ServiceStatus::UpdateFailed) == SoftwareUpdate::Failed);
