// Group resources (the image that fits the system's size) and monochrome cursor images: a small
// cursor laid out by hand, turned top-down with 16-bit rows, and the images that are refused.
#include "cvxgui/core/cursorResources.h"

#include <gtest/gtest.h>

namespace cvx::gui {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A group of three images: {width, height, bits, id} as a cursor group or an icon group writes them.
Bytes cursorGroup() {
  return {0,  0, 2,  0, 3, 0,                          // cursor group of 3
          16, 0, 32, 0, 1, 0, 1, 0, 0, 1, 0, 0, 7, 0,  // 16 x 16, 1 bit: id 7
          32, 0, 64, 0, 1, 0, 1, 0, 0, 1, 0, 0, 8, 0,  // 32 x 32, 1 bit: id 8
          32, 0, 64, 0, 1, 0, 4, 0, 0, 1, 0, 0, 9, 0}; // 32 x 32, 4 bits: id 9
}
Bytes iconGroup() {
  return {0,  0,  1, 0, 2, 0,                           // icon group of 2
          48, 48, 0, 0, 1, 0, 8,  0, 0, 1, 0, 0, 4, 0,  // 48: id 4
          0,  0,  0, 0, 1, 0, 32, 0, 0, 1, 0, 0, 5, 0}; // 256 (width 0): id 5
}

Bytes cutGroup() {
  Bytes group = cursorGroup();
  group.pop_back();
  return group;
}

TEST(CursorResources, GroupsGiveTheImageThatFitsBest) {
  struct row {
    Bytes group;
    groupKind kind;
    std::int32_t size;
    std::optional<std::uint16_t> id;
  } rows[] = {
      {cursorGroup(), groupKind::cursor, 32, 9}, // the most bits among the 32-pixel images
      {cursorGroup(), groupKind::cursor, 16, 7},
      {cursorGroup(), groupKind::cursor, 24, 7}, // none fits: the first
      {iconGroup(), groupKind::icon, 256, 5},
      {iconGroup(), groupKind::icon, 32, 4},
      {cursorGroup(), groupKind::icon, 32, std::nullopt}, // a cursor group is no icon group
      {cutGroup(), groupKind::cursor, 32, std::nullopt},  // its last entry ends early
      {Bytes{0, 0, 2, 0, 0, 0}, groupKind::cursor, 32, std::nullopt},
      {Bytes{0, 0, 2}, groupKind::cursor, 32, std::nullopt},
  };
  for (const row& r : rows) EXPECT_EQ(groupImageId(r.group, r.kind, r.size), r.id);
}

// A 16 x 2 cursor, hot spot (3, 1): the header (height 4 for both planes), black and white, then
// bottom-up rows of 4 bytes: colour rows {0x00 0x01}, {0x80 0x00}; mask rows {0xFF 0x00}, {0x0F 0xF0}.
Bytes smallCursor() {
  Bytes b = {3, 0, 1, 0, 40, 0, 0, 0, 16, 0, 0, 0, 4, 0, 0, 0, 1, 0, 1, 0};
  b.resize(4 + 40, 0);
  for (std::uint8_t v : {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}) b.push_back(v);
  for (std::uint8_t v : {0x00, 0x01, 0, 0, 0x80, 0x00, 0, 0, 0xFF, 0x00, 0, 0, 0x0F, 0xF0, 0, 0})
    b.push_back(v);
  return b;
}

TEST(CursorResources, MonochromeCursorsComeTopDown) {
  const std::optional<cursorImage> image = monochromeCursor(smallCursor());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->hotSpotX, 3);
  EXPECT_EQ(image->hotSpotY, 1);
  EXPECT_EQ(image->width, 16);
  EXPECT_EQ(image->height, 2);
  EXPECT_EQ(image->xorPlane, (Bytes{0x80, 0x00, 0x00, 0x01}));
  EXPECT_EQ(image->andPlane, (Bytes{0x0F, 0xF0, 0xFF, 0x00}));
}

TEST(CursorResources, OtherImagesAreRefused) {
  struct damage {
    const char* what;
    std::size_t at;
    std::uint8_t value;
  } damages[] = {
      {"four bits per pixel", 4 + 14, 4},
      {"compressed", 4 + 16, 1},
      {"odd doubled height", 4 + 8, 3},
      {"no width", 4 + 4, 0},
      {"rows past the end", 4 + 8, 6},
      {"three colours", 4 + 32, 3},
      {"header larger than the image", 4 + 1, 1},
  };
  for (const damage& d : damages) {
    Bytes b = smallCursor();
    b[d.at] = d.value;
    EXPECT_FALSE(monochromeCursor(b)) << d.what;
  }
  Bytes cut = smallCursor();
  cut.pop_back();
  EXPECT_FALSE(monochromeCursor(cut));
  EXPECT_FALSE(monochromeCursor(Bytes(10, 0)));
}

} // namespace
} // namespace cvx::gui
