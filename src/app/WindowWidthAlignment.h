#pragma once

// The main window's width snaps to whole tunnel-card columns: a fixed part of
// 200 (sidebar and margins) plus 272 per column, at least two columns.
namespace WindowWidthAlignment {

inline constexpr double fixedWidth = 200;
inline constexpr double columnPitch = 272;
inline constexpr int minimumColumns = 2;

// The aligned content width nearest to the given one (halves round away
// from zero: 879 gives 744, 880 gives 1016).
double alignedWidth(double contentWidth);

} // namespace WindowWidthAlignment
