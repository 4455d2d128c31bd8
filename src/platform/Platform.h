#pragma once

class Alerts;
class LoginItem;
class Notifications;
class UserDefaults;

// The outside facilities the model calls, handed in by whoever builds it:
// the application passes the desktop's, tests pass doubles. Not owned.
struct Platform {
    UserDefaults *defaults = nullptr;
    LoginItem *loginItem = nullptr;
    Notifications *notifications = nullptr;
    Alerts *alerts = nullptr;
};
