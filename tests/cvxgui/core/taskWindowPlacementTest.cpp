// The task window's creation style and place from its flags, worked out by hand.
#include "cvxgui/core/taskWindowPlacement.h"

#include <gtest/gtest.h>

namespace cvx::gui {
namespace {

TEST(TaskWindowPlacement, CaptionLeavesThePlaceToTheSystem) {
  struct row {
    std::vector<std::uint32_t> flags;
    std::uint32_t fullStyle, creationStyle;
    bool placedBySystem;
  };
  const row rows[] = {
      {{}, 0x10000000, 0x90000000, false},     // no caption: a pop-up at (100, 100)
      {{9}, 0x10C00000, 0x10C00000, true},     // the whole caption
      {{1}, 0x10800000, 0x90800000, false},    // a border alone is no caption
      {{9, 14}, 0x11C00000, 0x10C00000, true}, // maximised later, not at creation
      {{15}, 0x30000000, 0x90000000, false},   // minimised later, a pop-up meanwhile
      {{0x80000000u}, 0x90000000, 0x90000000, false},
  };
  for (const auto& r : rows) {
    const taskWindowPlacement p = placeTaskWindow(r.flags);
    const std::string what = ::testing::PrintToString(r.flags);
    EXPECT_EQ(p.fullStyle, r.fullStyle) << what;
    EXPECT_EQ(p.creationStyle, r.creationStyle) << what;
    EXPECT_EQ(p.placedBySystem, r.placedBySystem) << what;
    if (!r.placedBySystem) {
      EXPECT_EQ(p.x, 100) << what;
      EXPECT_EQ(p.y, 100) << what;
      EXPECT_EQ(p.width, 500) << what;
      EXPECT_EQ(p.height, 400) << what;
    }
  }
}

} // namespace
} // namespace cvx::gui
