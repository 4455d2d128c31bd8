#pragma once

#include <QString>

namespace WindowPlacement {

// Whether the named Qt platform lets a program know where its windows are and
// have the window manager place a dialog over the window it belongs to. X11
// does. Wayland does neither: every window reads as at (0,0), the work area
// as the whole output, and the compositor puts a dialog wherever it likes.
bool positionsKnown(const QString &platformName);

} // namespace WindowPlacement
