#include "runtimeCore/hashValueString.h"

#include <gtest/gtest.h>

namespace cvx::runtime {
namespace {

// Values computed independently from the definition of the hash (two units per step, the odd
// last unit, the final mixing); the empty text goes through the final mixing only.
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
  };
  for (const Case& c : cases) EXPECT_EQ(HashValueString(c.text), c.hash);
}

} // namespace
} // namespace cvx::runtime
