// Pixels and dialog units both ways with the base units 8 x 16 and 7 x 16, negative values
// truncated toward zero, and the dialog font ratio.
#include "cvxgui/core/dialogUnits.h"

#include <gtest/gtest.h>

namespace cvx::gui {
namespace {

TEST(DialogUnits, PixelsToDialogUnitsAndBack) {
  struct row {
    baseUnits units;
    rectangle pixels, dialog, backToPixels;
  };
  const row rows[] = {
      {{8, 16}, {16, 32, 100, 50}, {8, 16, 50, 25}, {16, 32, 100, 50}},
      {{8, 16}, {-3, -5, 7, 3}, {-1, -2, 3, 1}, {-2, -4, 6, 2}},
      {{7, 16}, {10, 10, -10, 31}, {5, 5, -5, 15}, {8, 10, -8, 30}},
      {{7, 16}, {-1, -1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const auto& r : rows) {
    rectangle d = pixelsToDialog(r.pixels, r.units);
    EXPECT_EQ(d, r.dialog) << r.units.x;
    EXPECT_EQ(dialogToPixels(d, r.units), r.backToPixels) << r.units.x;
  }
  EXPECT_EQ(pixelsToDialog({1, 2, 3, 4}, {0, 16}), (rectangle{1, 2, 3, 4}));
  EXPECT_EQ(pixelsToDialog({2000000000, 0, 0, 0}, {8, 16}).left, 1000000000); // no overflow
}

TEST(DialogUnits, FontRatio) {
  EXPECT_EQ(dialogRatio({8, 16}, {8, 16}), (point{100, 100}));
  EXPECT_EQ(dialogRatio({8, 16}, {6, 12}), (point{75, 75}));
  EXPECT_EQ(dialogRatio({7, 16}, {7, 16}), (point{99, 100})); // 400 / 7 loses a little
  EXPECT_EQ(dialogRatio({0, 0}, {7, 16}), (point{100, 100}));
}

} // namespace
} // namespace cvx::gui
