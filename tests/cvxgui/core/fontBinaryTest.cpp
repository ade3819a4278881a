// Font binaries: fonts made from families, styles and sizes, checked against bytes worked out by
// hand from the logical-font layout, and the refusal of blocks that are not font binaries.
#include "cvxgui/core/fontBinary.h"

#include <gtest/gtest.h>
#include <vector>

namespace cvx::gui {
namespace {

// Builds the 32 UTF-16 units of the face field, low byte first and zero filled. It suits only
// ASCII names of at most 32 characters, since the high bytes stay 0.
std::vector<std::uint8_t> face(std::u16string_view name) {
  std::vector<std::uint8_t> bytes(64, 0);
  for (std::size_t i = 0; i < name.size(); ++i) bytes[2 * i] = static_cast<std::uint8_t>(name[i]);
  return bytes;
}

// Style 1 is bold and 4 is underline. Twelve points at 96 dots per inch are 12 * 96 / 72 = 16
// pixels, stored negative as 0xFFFFFFF0, and weight 700 is 0x02BC. The size word counts itself: 4
// + 28 + 64 = 96.
TEST(FontBinary, TimesBoldUnderlinedTwelvePointsKnownBytes) {
  const std::int32_t styles[] = {1, 4};
  const std::vector<std::uint8_t> binary = fontBinaryBytes(buildFont(3, styles, 12, 96));
  std::vector<std::uint8_t> expected = {
      96,   0,    0,    0,                            // size word
      0xF0, 0xFF, 0xFF, 0xFF,                         // height -16
      0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, // width, escapement, orientation
      0xBC, 0x02, 0,    0,                            // weight 700
      0,    1,    0,    0,                            // italic, underline, strike-out, ANSI_CHARSET
      3,    2,    1,    0x12,                         // stroke precisions, draft, VARIABLE_PITCH | FF_ROMAN
  };
  const auto name = face(u"Times New Roman");
  expected.insert(expected.end(), name.begin(), name.end());
  EXPECT_EQ(binary, expected);
}

// A family outside 1 to 5 falls back to System with the pitch of family 1. The height of -13 is 10
// * 96 / 72 = 13.33, rounded.
TEST(FontBinary, FamiliesAndSizes) {
  struct row {
    std::int32_t family;
    const char16_t* face;
    std::uint8_t pitch;
  };
  const row rows[] = {{1, u"System", 2},   {2, u"Courier New", 1},   {3, u"Times New Roman", 0x12},
                      {4, u"Arial", 0x22}, {5, u"MS Sans Serif", 2}, {7, u"System", 2},
                      {0, u"System", 2},   {-3, u"System", 2}};
  for (const row& r : rows) {
    const logicalFont font = buildFont(r.family, {}, 10, 96);
    EXPECT_EQ(font.face(), r.face) << r.family;
    EXPECT_EQ(font.pitchAndFamily, r.pitch) << r.family;
    EXPECT_EQ(font.height, -13);
  }
  EXPECT_EQ(buildFont(7, {}, 10, 96), buildFont(1, {}, 10, 96));
  // The sign of the size is dropped, so the height stays negative either way.
  EXPECT_EQ(buildFont(1, {}, -10, 96), buildFont(1, {}, 10, 96));
  EXPECT_EQ(buildFont(1, {}, 12, 120).height, -20);
  // Codes that name no style are ignored rather than refused.
  const std::int32_t notAStyle[] = {3, 8};
  EXPECT_EQ(buildFont(1, notAStyle, 10, 96), buildFont(1, {}, 10, 96));
}

TEST(FontBinary, SetAndReadAttributes) {
  logicalFont struck = buildFont(4, {}, 10, 96);
  struck.strikeOut = 1;
  struck.weight = 700;
  struck.italic = 1;
  // An array cannot have zero length, so the span below takes none of this one's elements.
  const std::int32_t none[] = {0};
  // An empty style list clears bold and italic but leaves strike-out alone, and size 0 keeps the
  // height. With nullopt and size 24 the height becomes -(24 * 96 / 72) = -32.
  const logicalFont cleared = setFontAttributes(struck, std::span<const std::int32_t>(none, 0), 0, 96);
  EXPECT_EQ(cleared.height, struck.height);
  EXPECT_EQ(cleared.weight, 400);
  EXPECT_EQ(cleared.italic, 0);
  EXPECT_EQ(cleared.strikeOut, 1);
  EXPECT_EQ(cleared.face(), u"Arial");
  EXPECT_EQ(setFontAttributes(struck, std::nullopt, 24, 96).height, -32);

  // Styles are read back in ascending order whatever order they were given in. The size survives
  // the rounding: 13 * 72 / 96 = 9.75 gives 10 again.
  const std::int32_t italicBold[] = {2, 1};
  const fontAttributes read = readFontAttributes(buildFont(2, italicBold, 10, 96), 96);
  EXPECT_EQ(read.styles, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(read.size, 10);
  EXPECT_EQ(read.face, u"Courier New");
  logicalFont heavy = buildFont(1, {}, 10, 96);
  // A weight of 800 is not reported as bold, although it is heavier than the 700 that style 1
  // sets.
  heavy.weight = 800;
  EXPECT_TRUE(readFontAttributes(heavy, 96).styles.empty());
}

TEST(FontBinary, DefaultFontBinaryIs96Bytes) {
  const auto binary = fontBinaryBytes(defaultFont(96));
  ASSERT_EQ(binary.size(), 96u);
  const auto font = readFontBinary(binary);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->face(), u"System");
  EXPECT_EQ(font->height, -13);
}

// The size word must agree with the block: 92, which leaves out the word itself, is refused like
// 200, which claims more than the 96 bytes present. Blocks cut inside the record, holding the word
// alone or empty yield no font.
TEST(FontBinary, BlocksThatAreNoFontBinaryAreRefused) {
  const auto good = fontBinaryBytes(defaultFont(96));
  std::vector<std::uint8_t> wrongWord = good;
  wrongWord[0] = 92;
  std::vector<std::uint8_t> bigWord = good;
  bigWord[0] = 200;
  const std::vector<std::uint8_t> cut(good.begin(), good.begin() + 60);
  const std::vector<std::uint8_t> word(good.begin(), good.begin() + 4);
  for (const auto& bad : {wrongWord, bigWord, cut, word, std::vector<std::uint8_t>{}})
    EXPECT_FALSE(readFontBinary(bad)) << bad.size();
  // The record after the size word is 92 bytes long, so 91 is one byte short.
  EXPECT_FALSE(decodeLogicalFont(byteView(good).subspan(4, 91)));
}

// The field holds 32 units and the last is reserved for the terminator, so 31 of the 40 characters
// remain.
TEST(FontBinary, LongFaceNamesAreCutAndTerminated) {
  logicalFont font;
  font.setFace(std::u16string(40, u'x'));
  EXPECT_EQ(font.face(), std::u16string(31, u'x'));
  EXPECT_EQ(font.faceName[31], 0);
}

} // namespace
} // namespace cvx::gui
