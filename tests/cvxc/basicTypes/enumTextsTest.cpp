// Texts of enumerators from lists in the enumeration's order: the ends of the range and the values
// outside it, for an enumeration that starts at 1 and one that starts at 0.
#include "cvxc/Support/enumTexts.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace cvx::compiler {
namespace {

enum class fromOne : std::uint8_t { first = 1, second, third };
enum class fromZero { first, second };

std::u16string_view fromOneText(fromOne value) {
  return enumText<fromOne::first, fromOne::third>(value, {u"one", u"two", u"three"}, u"?");
}

TEST(EnumTexts, EachEnumeratorTakesItsTextAndValuesOutsideTheRangeTheOtherText) {
  const std::pair<int, std::u16string_view> cases[] = {{0, u"?"},     {1, u"one"}, {2, u"two"},
                                                       {3, u"three"}, {4, u"?"},   {255, u"?"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(fromOneText(static_cast<fromOne>(value)), text) << value;

  constexpr auto zeroText = [](fromZero value) {
    return enumText<fromZero::first, fromZero::second>(value, {u"zero", u"one"}, u"");
  };
  static_assert(zeroText(fromZero::first) == u"zero" && zeroText(fromZero::second) == u"one");
  EXPECT_EQ(zeroText(static_cast<fromZero>(-1)), u"");
  EXPECT_EQ(zeroText(static_cast<fromZero>(2)), u"");
}

} // namespace
} // namespace cvx::compiler
