#include "WindowWidthAlignment.h"

#include <algorithm>
#include <cmath>

namespace WindowWidthAlignment {

double alignedWidth(double contentWidth)
{
    const auto columns = static_cast<int>(std::round((contentWidth - fixedWidth) / columnPitch));
    return fixedWidth + columnPitch * std::max(columns, minimumColumns);
}

} // namespace WindowWidthAlignment
