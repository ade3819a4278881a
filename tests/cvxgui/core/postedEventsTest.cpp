// Events posted as native messages: one row per kind with a native form, and the kinds without.
#include "cvxgui/core/postedEvents.h"

#include <gtest/gtest.h>

namespace cvx::gui {
namespace {

// Turns events into a native message number with two parameters and compares all three, then
// checks that kinds without a native form give an empty result.
TEST(PostedEvents, EventsToMessages) {
  struct row {
    event e;
    postedMessage m;
  };
  // Positions are packed as y * 65536 + x, so the move to (-1, 3) gives 196608 - 1 = 0x2FFFF.
  // Mouse key bits move up by two: 3 becomes 0xC, while 4 leaves nothing. The menu id keeps its
  // low 16 bits, so 0x12345 becomes 0x2345.
  const row rows[] = {
      {{eventKind::native, {0x400, 1, 2}}, {0x400, 1, 2}},
      {{eventKind::user, {7, 8}}, {0xC00F, 7, 8}},
      {{eventKind::menu, {0x12345, 2}}, {273, 0x2345, 0}},
      {{eventKind::destroy, {}}, {2, 0, 0}},
      {{eventKind::getFocus, {}}, {7, 0, 0}},
      {{eventKind::loseFocus, {}}, {8, 0, 0}},
      {{eventKind::move, {-1, 3}}, {3, 0, 0x2FFFF}},
      {{eventKind::update, {rectangle{1, 2, 3, 4}}}, {15, 0, 0}},
      {{eventKind::closeRequest, {}}, {16, 0, 0}},
      {{eventKind::mouseDown, {point{5, 7}, 0, 2}}, {516, 0, 7 * 65536 + 5}},
      {{eventKind::mouseDown, {point{5, 7}, 3, 0}}, {513, 0xC, 7 * 65536 + 5}},
      {{eventKind::mouseUp, {point{1, 1}, 4, 1}}, {517, 0, 0x10001}},
      {{eventKind::mouseDouble, {point{0, 0}, 1, 0}}, {515, 0x4, 0}},
      {{eventKind::mouseMove, {point{2, 0}, 2, std::vector<std::int32_t>{0}}}, {512, 0x8, 2}},
      {{eventKind::endSession, {1}}, {17, 0, 0}},
      {{eventKind::character, {97, 0}}, {258, 97, 1}},
  };
  for (const auto& r : rows) {
    auto m = postedMessageFor(r.e);
    ASSERT_TRUE(m) << r.e.kind;
    EXPECT_EQ(*m, r.m) << r.e.kind;
  }
  for (std::int32_t kind : {eventKind::create, eventKind::timer, eventKind::keyDown, eventKind::control, 99})
    EXPECT_FALSE(postedMessageFor({kind, {}})) << kind;
}

} // namespace
} // namespace cvx::gui
