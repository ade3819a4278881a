// The placeable metafile header: bytes worked out by hand, the reading rules of its 16-bit box,
// and the choice of the file kind by extension. The header's checksum is also checked by an
// independent reader (tests/cvxgui/core/checkPlaceableHeader.py) from the probe's saved file.
#include "cvxgui/core/placeableMetafile.h"

#include <gtest/gtest.h>
#include <vector>

namespace cvx::gui {
namespace {

// Writes placeable headers from a box and a resolution, compares one with bytes worked out by
// hand, and reads others back. The box edges survive only as 16-bit words, so the reader has to
// infer their sign from the order of opposite edges. A header that is too short or has a damaged
// key gives an empty result instead of a box. The choice of file kind stands apart and looks at
// the name alone.
TEST(PlaceableMetafile, HeaderKnownBytes) {
  const auto header = writePlaceableHeader({-100, 0, 100, 50}, 96);
  // The ten words: CDD7 9AC6 0000 FF9C 0000 0064 0032 0060 0000 0000.
  const std::uint16_t checksum = 0xCDD7 ^ 0x9AC6 ^ 0xFF9C ^ 0x0064 ^ 0x0032 ^ 0x0060;
  // Each word is stored low byte first, so left = -100, the word FF9C, appears as 9C FF. Ten words
  // and the checksum make 22 bytes.
  const std::vector<std::uint8_t> expected = {0xD7,
                                              0xCD,
                                              0xC6,
                                              0x9A,
                                              0,
                                              0,
                                              0x9C,
                                              0xFF,
                                              0,
                                              0,
                                              0x64,
                                              0,
                                              0x32,
                                              0,
                                              0x60,
                                              0,
                                              0,
                                              0,
                                              0,
                                              0,
                                              static_cast<std::uint8_t>(checksum),
                                              static_cast<std::uint8_t>(checksum >> 8)};
  EXPECT_EQ(std::vector<std::uint8_t>(header.begin(), header.end()), expected);
  // The expected bytes above use the same XOR expression, so this literal guards the expression
  // itself against a slip.
  EXPECT_EQ(checksum, 0xA8BB); // worked by hand
}

TEST(PlaceableMetafile, BoxIsReadAsUnsigned16BitValues) {
  struct row {
    metafileBounds written, read;
  };
  // An edge is made negative only when it would otherwise lie beyond its opposite: top -20 is
  // stored as 65516, which exceeds bottom 40, so 65536 is subtracted. In the second row 65280 is
  // below 65520, so both stay positive; a box from -256 to -16 has the same words and would read
  // the same way.
  const row rows[] = {
      {{-100, 0, 100, 50}, {-100, 0, 100, 50}}, // left 65436 > right: minus 65536
      {{0xFF00, 0xFF00, 0xFFF0, 0xFFF0}, {65280, 65280, 65520, 65520}},
      {{10, -20, 30, 40}, {10, -20, 30, 40}},
      {{0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const row& r : rows) {
    const auto header = writePlaceableHeader(r.written, 1440);
    const auto read = readPlaceableHeader(header);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->bounds, r.read);
    EXPECT_EQ(read->unitsPerInch, 1440);
  }
}

TEST(PlaceableMetafile, FilesWithoutTheHeader) {
  const auto header = writePlaceableHeader({0, 0, 10, 10}, 96);
  // One byte less than the full 22 must already be refused.
  EXPECT_FALSE(readPlaceableHeader(byteView(header).first(21)));
  EXPECT_FALSE(readPlaceableHeader({}));
  std::vector<std::uint8_t> noKey(header.begin(), header.end());
  noKey[3] = 0;
  EXPECT_FALSE(readPlaceableHeader(noKey));
}

// Case does not matter, and the dot is required: ".wmf" has a kind although nothing precedes the
// dot, while "wmf" has none.
TEST(PlaceableMetafile, KindByExtension) {
  const struct {
    const char16_t* name;
    metafileKind kind;
  } rows[] = {{u"a.wmf", metafileKind::windowsFormat}, {u"A.WMF", metafileKind::windowsFormat},
              {u"x.emf", metafileKind::enhanced},      {u"dir.emf\\x.EmF", metafileKind::enhanced},
              {u"pic.bmp", metafileKind::unsupported}, {u"a.b", metafileKind::unsupported},
              {u"", metafileKind::unsupported},        {u".wmf", metafileKind::windowsFormat},
              {u"wmf", metafileKind::unsupported}};
  for (const auto& r : rows) EXPECT_EQ(metafileKindOfName(r.name), r.kind);
}

} // namespace
} // namespace cvx::gui
