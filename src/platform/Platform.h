#pragma once

#include <QString>

class Alerts;
struct BundleInfo;
class LoginItem;
class Notifications;
class Pasteboard;
class Processes;
class UserDefaults;
class Workspace;

// The outside facilities the model calls, handed in by whoever builds it:
// the application passes the desktop's, tests pass doubles. Not owned.
struct Platform {
    UserDefaults *defaults = nullptr;
    LoginItem *loginItem = nullptr;
    Notifications *notifications = nullptr;
    Alerts *alerts = nullptr;
    Processes *processes = nullptr;
    Workspace *workspace = nullptr;
    Pasteboard *pasteboard = nullptr;
    // Null when the installation's bundle information could not be read.
    const BundleInfo *bundleInfo = nullptr;
    // Where the service listens; empty when the shared container could not
    // be found, and then no connection is made.
    QString serviceSocket;
};
