// The texts that do not need a semantic tree: keyword-safe names and the C++ forms of integral
// constants, each case worked out by hand.
#include "cvxc/Support/cvx2c/integralConstants.h"
#include "cvxc/Support/cvx2c/typeTexts.h"

#include <gtest/gtest.h>

namespace cvx::compiler::cvx2c {
namespace {

TEST(Cvx2cNames, KeywordsGetAnUnderscore) {
  const struct {
    std::u16string_view name, written;
  } cases[] = {
      {u"int", u"int_"},     {u"size_t", u"size_t_"},   {u"naked", u"naked_"}, {u"delete", u"delete_"},
      {u"class", u"class_"}, {u"wchar_t", u"wchar_t_"}, {u"asm", u"asm"},      {u"Int", u"Int"},
      {u"int64", u"int64"},  {u"integer", u"integer"},  {u"Class", u"Class"},  {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(avoidCppKeywords(c.name), c.written);
}

TEST(Cvx2cConstants, ThirtyTwoBitValuesAsEnumerators) {
  const struct {
    std::int64_t value;
    bool isSigned;
    std::optional<std::u16string> text;
  } cases[] = {
      {100, true, u"100"},
      {-1, true, u"-1"},
      {2147483647, true, u"2147483647"},
      {-2147483648LL, true, u"-2147483648"},
      {2147483648LL, true, u"0x80000000"},
      {2147483649LL, true, u"-2147483647"},
      {4294967295LL, true, u"-1"},
      {4294967295LL, false, u"-1"},
      {4294967296LL, true, std::nullopt},
      {-2147483649LL, true, std::nullopt},
      {-1, false, std::nullopt}, // 18446744073709551615
  };
  for (const auto& c : cases) EXPECT_EQ(enumeratorText({c.value, c.isSigned}), c.text) << c.value;
}

TEST(Cvx2cConstants, WiderValuesKeepEveryBit) {
  EXPECT_EQ(wideConstantText(u"big", {9000000000LL, true}), u"static const __int64 big = 9000000000LL;");
  EXPECT_EQ(wideConstantText(u"low", {-4294967297LL, true}), u"static const __int64 low = -4294967297LL;");
  EXPECT_EQ(wideConstantText(u"min", {INT64_MIN, true}),
            u"static const __int64 min = (-9223372036854775807LL - 1);");
  EXPECT_EQ(wideConstantText(u"top", {INT64_MAX, false}),
            u"static const __int64 top = 9223372036854775807LL;");
  EXPECT_EQ(wideConstantText(u"all", {-1, false}),
            u"static const unsigned __int64 all = 18446744073709551615ULL;");
}

} // namespace
} // namespace cvx::compiler::cvx2c
