/*
 * Computes column-aligned window widths and recognises windows whose size should be left alone.
 */
#include "WindowWidthAlignment.h"

#include <algorithm>
#include <cmath>

namespace WindowWidthAlignment {

double alignedWidth(double contentWidth)
{
    const auto columns = static_cast<int>(std::round((contentWidth - fixedWidth) / columnPitch));
    // A width of 300 rounds to 0 columns and is raised to 2, giving 744.
    return fixedWidth + columnPitch * std::max(columns, minimumColumns);
}

bool placedByWindowManager(Qt::WindowStates states, const QRect &frame, const QRect &workArea)
{
    if (states & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return true;
    const bool fullHeight = frame.top() <= workArea.top() && frame.bottom() >= workArea.bottom();
    const bool atSideEdge = frame.left() <= workArea.left() || frame.right() >= workArea.right();
    // An empty QRect() ends at -1, so a window at 0, 0 would otherwise pass as tiled.
    return !workArea.isEmpty() && fullHeight && atSideEdge;
}

} // namespace WindowWidthAlignment
