#pragma once

#include <QRect>
#include <Qt>

// The main window's width snaps to whole tunnel-card columns: a fixed part of
// 200 (sidebar and margins) plus 272 per column, at least two columns.
namespace WindowWidthAlignment {

inline constexpr double fixedWidth = 200;
inline constexpr double columnPitch = 272;
inline constexpr int minimumColumns = 2;

// The aligned content width nearest to the given one (halves round away
// from zero: 879 gives 744, 880 gives 1016).
double alignedWidth(double contentWidth);

// True when the window manager has placed the window itself: maximised, full
// screen, or tiled (as tall as the screen's work area and against its left or
// right edge; desktops do not report tiling as a window state). Such a window
// keeps the width it was given. Without a work area only the states count.
bool placedByWindowManager(Qt::WindowStates states, const QRect &frame, const QRect &workArea);

} // namespace WindowWidthAlignment
