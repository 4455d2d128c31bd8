#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The status values the service reports, by name for the views
// (launcher.userStatus === ServiceStatus.LoggedIn). The numbers are the wire
// values; ServiceStatus.cpp checks them against the protocol.
namespace ServiceStatus {
Q_NAMESPACE
QML_ELEMENT

enum User { UserUnknown = 0, NoLogin = 1, Pending = 2, LoggedIn = 3 };
Q_ENUM_NS(User)

enum Update { NoUpdate = 0, Downloading = 1, Ready = 2, UpdateFailed = 3 };
Q_ENUM_NS(Update)

} // namespace ServiceStatus
