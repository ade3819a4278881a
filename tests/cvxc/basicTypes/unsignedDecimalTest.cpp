// Tests of the reader of plain decimal numbers that option values, warning numbers and resolution
// arities go through: digits only, within the unsigned 32-bit range.
#include "cvxc/Support/basicTypes/basicTypes.h"

#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string_view>

namespace cvx::compiler::basicTypes {
namespace {

struct decimalCase {
  std::u16string_view text;
  std::optional<std::uint32_t> value;
};

TEST(UnsignedDecimal, DigitsWithinThirtyTwoBitsAndNothingElse) {
  const decimalCase cases[] = {
      {u"0", 0u},
      {u"7", 7u},
      {u"0042", 42u},
      {u"4294967295", 4294967295u},
      {u"00000000004294967295", 4294967295u}, // leading zeros do not count towards the range
      {u"4294967296", std::nullopt},
      {u"99999999999999999999999", std::nullopt}, // stops before the sum wraps
      {u"", std::nullopt},
      {u"-1", std::nullopt},
      {u"+1", std::nullopt},
      {u" 1", std::nullopt},
      {u"1 ", std::nullopt},
      {u"12a", std::nullopt},
      {u"\u0661", std::nullopt}, // a digit of another script
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(_tryGetUnsignedDecimal(cases[i].text), cases[i].value) << "case " << i;
}

} // namespace
} // namespace cvx::compiler::basicTypes
