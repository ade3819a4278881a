#include "runtimeCore/hashValueString.h"

#include <gtest/gtest.h>

namespace cvx::runtime {
namespace {

// Values computed independently from the definition of the hash (two units per step, the odd
// last unit, the final mixing); the empty text goes through the final mixing only. The lengths
// take every way through the steps: none, a few, whole runs of four, runs of four and a few more,
// with and without the odd last unit; units above 0xFF feed every bit of a step.
TEST(HashValueString, KnownValues) {
  struct Case {
    std::u16string_view text;
    std::uint32_t hash;
  };
  const Case cases[] = {
      {u"", 0x04EC889Eu},
      {u"a", 0xF095343Bu},
      {u"ab", 0x1B7603E0u},
      {u"abc", 0xCC946882u},
      {u"InsertSymbol", 0x3B7F5CE2u},
      {u"abcdefgh", 0x5C3F66EFu},
      {u"abcdefghi", 0x3C3D100Cu},
      {u"sixteen units ok", 0xC247F79Bu},
      {u"text number 12345", 0x3706CE2Bu},
      {u"\u00E9t\u00E9 \u4E2D\u6587\uFFFF\u0100!!", 0x09BFCCA9u},
  };
  for (const Case& c : cases) EXPECT_EQ(HashValueString(c.text), c.hash);
}

} // namespace
} // namespace cvx::runtime
