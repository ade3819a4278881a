// Windows-format metafiles of recorded calls: the bytes of a rectangle worked out by hand, the
// calls read back, and the refusal of every record that does not fit.
#include "cvxgui/core/windowsMetafile.h"

#include <gtest/gtest.h>
#include <vector>

namespace cvx::gui {
namespace {

using bytes = std::vector<std::uint8_t>;

TEST(WindowsMetafile, RectangleKnownBytes) {
  const bytes file = writeWindowsMetafile({{metafileCall::rectangle, {10, 20, 30, -40}, ""}});
  const bytes expected = {
      1,    0,    9,  0, 0,    3,    19, 0, 0,
      0,    0,    0,  7, 0,    0,    0,  0, 0, // header: 9 + 7 + 3 words, largest record 7
      7,    0,    0,  0, 0x1B, 0x04,           // rectangle record of 7 words
      0xD8, 0xFF, 30, 0, 20,   0,    10, 0,    // bottom -40, right, top, left
      3,    0,    0,  0, 0,    0,              // end
  };
  EXPECT_EQ(file, expected);
  const auto calls = readWindowsMetafile(file);
  ASSERT_TRUE(calls);
  ASSERT_EQ(calls->size(), 1u);
  EXPECT_EQ((*calls)[0].coordinates, (std::vector<std::int16_t>{10, 20, 30, -40}));
}

TEST(WindowsMetafile, CallsRoundTrip) {
  const std::vector<recordedCall> calls = {{metafileCall::moveTo, {1, 2}, ""},
                                           {metafileCall::lineTo, {3, 4}, ""},
                                           {metafileCall::ellipse, {0, 0, 5, 5}, ""},
                                           {metafileCall::textOut, {7, 8}, "odd"},
                                           {metafileCall::textOut, {9, 10}, "even"}};
  EXPECT_EQ(readWindowsMetafile(writeWindowsMetafile(calls)), calls);
}

TEST(WindowsMetafile, RecordsThatDoNotFitAreRefused) {
  const bytes good = writeWindowsMetafile({{metafileCall::rectangle, {1, 2, 3, 4}, ""}});
  const auto patched = [&](std::size_t at, std::uint8_t value) {
    bytes copy = good;
    copy[at] = value;
    return copy;
  };
  const bytes refusals[] = {
      bytes(good.begin(), good.end() - 6), // no end record
      bytes(good.begin(), good.begin() + 17),
      patched(18, 200), // a record longer than the file
      patched(18, 2),   // shorter than a record can be
      patched(18, 4),   // a rectangle without its coordinates
      patched(2, 8),    // another header size
      bytes{},
  };
  for (const bytes& bad : refusals) EXPECT_FALSE(readWindowsMetafile(bad)) << bad.size();
  bytes lyingText = writeWindowsMetafile({{metafileCall::textOut, {1, 2}, "ab"}});
  lyingText[24] = 0xFF; // a text longer than its record
  EXPECT_FALSE(readWindowsMetafile(lyingText));
  bytes unknown = good;
  unknown[22] = 0x34; // an unknown function is skipped
  EXPECT_EQ(readWindowsMetafile(unknown)->size(), 0u);
}

} // namespace
} // namespace cvx::gui
