#pragma once

#include <QString>

// Whether the service starts when the user logs in.
class LoginItem {
public:
    virtual ~LoginItem() = default;

    virtual bool isEnabled() const = 0;
    // Registers (true) or unregisters (false) the item. Returns an empty
    // string on success, otherwise a description of the failure for the user.
    virtual QString setEnabled(bool enabled) = 0;
};
