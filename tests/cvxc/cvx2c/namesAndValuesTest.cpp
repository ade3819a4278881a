// The texts that do not need a semantic tree: keyword-safe names and the C++ forms of integral
// constants, each case worked out by hand.
#include "cvxc/cvx2c/integralConstants.h"
#include "cvxc/cvx2c/typeTexts.h"

#include <gtest/gtest.h>

namespace cvx::compiler::cvx2c {
namespace {

// Only a whole word in its exact case gets the underscore, so "Int" and "int64" pass unchanged, as
// do "asm" and the empty name.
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

// Every reserved word, the shortest and the longest among them; near misses keep their spelling.
TEST(Cvx2cNames, EveryReservedWordIsRecognised) {
  // The list goes beyond the keywords of standard C++: it also holds size_t and __declspec words
  // such as dllexport and naked. A word the function accepts but neither list names would go
  // unnoticed here.
  const std::u16string_view words[] = {
      u"bool",     u"break",        u"case",        u"catch",     u"char",
      u"class",    u"const",        u"const_cast",  u"continue",  u"default",
      u"delete",   u"deprecated",   u"dllexport",   u"dllimport", u"do",
      u"double",   u"dynamic_cast", u"else",        u"enum",      u"explicit",
      u"extern",   u"false",        u"float",       u"for",       u"friend",
      u"goto",     u"if",           u"inline",      u"int",       u"long",
      u"mutable",  u"naked",        u"namespace",   u"new",       u"noinline",
      u"noreturn", u"nothrow",      u"novtable",    u"operator",  u"private",
      u"property", u"protected",    u"public",      u"register",  u"reinterpret_cast",
      u"return",   u"selectany",    u"short",       u"signed",    u"size_t",
      u"sizeof",   u"static",       u"static_cast", u"struct",    u"switch",
      u"template", u"this",         u"thread",      u"throw",     u"true",
      u"try",      u"typedef",      u"typeid",      u"typename",  u"union",
      u"unsigned", u"using",        u"uuid",        u"virtual",   u"void",
      u"volatile", u"wchar_t",      u"while"};
  for (std::u16string_view word : words)
    EXPECT_TRUE(isCppKeyword(word)) << std::string(word.begin(), word.end());
  // The near misses are single first letters, words with something added before or after, and
  // another case; "reinterpret_casts" is one unit longer than the longest reserved word.
  for (std::u16string_view name : {u"d", u"i", u"dos", u"reinterpret_casts", u"while_", u"_while", u"int0",
                                   u"classes", u"cvoid", u"Void", u"asm"})
    EXPECT_FALSE(isCppKeyword(name)) << std::string(name.begin(), name.end());
}

TEST(Cvx2cConstants, ThirtyTwoBitValuesAsEnumerators) {
  const struct {
    // The value is 64 raw bits and isSigned says how to read them: an unsigned -1 is
    // 18446744073709551615, too large for an enumerator.
    std::int64_t value;
    bool isSigned;
    // No text means the value lies outside -2147483648 to 4294967295. Values above 2147483647 are
    // written as the signed number with the same 32 bits: 2147483649 - 4294967296 = -2147483647.
    // Only 2147483648 is written in hexadecimal, which keeps it distinct from the real
    // -2147483648.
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
  // The low 32 bits of this value are all ones, so cutting it to 32 bits would turn it into -1.
  EXPECT_EQ(wideConstantText(u"low", {-4294967297LL, true}), u"static const __int64 low = -4294967297LL;");
  // C++ has no negative literals: the minus applies to 9223372036854775808, which does not fit a
  // signed 64-bit type, so the minimum is spelled as a subtraction.
  EXPECT_EQ(wideConstantText(u"min", {INT64_MIN, true}),
            u"static const __int64 min = (-9223372036854775807LL - 1);");
  // The value is marked unsigned but fits the signed type, so the signed form is expected; the
  // next case has its top bit set and needs unsigned __int64 with ULL.
  EXPECT_EQ(wideConstantText(u"top", {INT64_MAX, false}),
            u"static const __int64 top = 9223372036854775807LL;");
  EXPECT_EQ(wideConstantText(u"all", {-1, false}),
            u"static const unsigned __int64 all = 18446744073709551615ULL;");
}

} // namespace
} // namespace cvx::compiler::cvx2c
