/*
 * Checks that line and column share one 32-bit value and can be taken apart again, and that packed
 * values sort by line first.
 */
#include "runtimeCore/packedCursor.h"

#include <gtest/gtest.h>

namespace cvx::runtime {
namespace {

TEST(PackedCursor, PacksLineAboveColumnAndKeepsTwelveColumnBits) {
  struct Case {
    std::uint32_t line, column;
    PackedCursor packed;
    LineColumn unpacked;
  };
  const Case cases[] = {
      {1, 1, 0x1001, {1, 1}},
      {12, 5, 0xC005, {12, 5}},
      {3, 4095, 0x3FFF, {3, 4095}},
      {3, 4096, 0x3000, {3, 0}}, // packing does not clamp: callers clamp first
      {1048575, 1, 0xFFFFF001, {1048575, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(packCursor(c.line, c.column), c.packed) << c.line << "," << c.column;
    EXPECT_EQ(unpackCursor(c.packed), c.unpacked);
  }
  EXPECT_LT(packCursor(2, 4095), packCursor(3, 1));
  EXPECT_LT(packCursor(3, 1), packCursor(3, 2));
}

} // namespace
} // namespace cvx::runtime
