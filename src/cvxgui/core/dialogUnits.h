// Rectangles between pixels and dialog units. A dialog unit is a quarter of the horizontal and an
// eighth of the vertical base unit of a font; every division is a signed 32-bit division that
// truncates toward zero.
#pragma once

#include "windowTypes.h"

namespace cvx::gui {

// The dialog base units of a font, in pixels (the system font's are 8 x 16 here).
struct baseUnits {
  std::int32_t x = 8;
  std::int32_t y = 16;
  bool operator==(const baseUnits&) const = default;
};

// Base units of 0 or less leave the rectangle as it is.
rectangle pixelsToDialog(rectangle r, baseUnits units);
rectangle dialogToPixels(rectangle r, baseUnits units);

// A dialog's font size relative to the system font, in percent (100 each way when the two fonts
// have equal base units that divide 400 and 800 evenly).
point dialogRatio(baseUnits system, baseUnits dialogFont);

} // namespace cvx::gui
