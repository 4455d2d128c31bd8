/*
 * Decides by prefix whether window positions are usable: "wayland-egl" gives false, "xcb" gives
 * true.
 */
#include "WindowPlacement.h"

namespace WindowPlacement {

bool positionsKnown(const QString &platformName)
{
    return !platformName.startsWith(QLatin1String("wayland"));
}

} // namespace WindowPlacement
