// Decimal texts of integers: each is written in its own type, so the ends of the signed and
// unsigned 64-bit ranges come out whole and a negative value keeps its sign; appending leaves
// what stands before.
#include "cvxc/Support/decimalText.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

namespace cvx::compiler {
namespace {

TEST(DecimalText, EachValueInItsOwnTypeToTheEndsOfTheRanges) {
  const std::pair<std::u16string, std::u16string_view> cases[] = {
      {decimalText(0), u"0"},
      {decimalText(std::int32_t{-1}), u"-1"},
      {decimalText(std::uint32_t{4294967295u}), u"4294967295"},
      {decimalText(std::numeric_limits<std::int64_t>::min()), u"-9223372036854775808"},
      {decimalText(std::numeric_limits<std::int64_t>::max()), u"9223372036854775807"},
      {decimalText(std::numeric_limits<std::uint64_t>::max()), u"18446744073709551615"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
}

TEST(DecimalText, AppendingKeepsTheTextBefore) {
  std::u16string text = u"X@";
  appendDecimal(text, std::uint16_t{12});
  EXPECT_EQ(text, u"X@12");
}

} // namespace
} // namespace cvx::compiler
