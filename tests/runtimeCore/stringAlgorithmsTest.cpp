/*
 * Pins down the runtime's text helpers with fixed inputs and expected results: token scanning,
 * searching, replacing, trimming, case change, escapes and hex forms. Scanning and replacing run
 * over tables of cases, the other helpers over single calls. Positions and lengths count UTF-16
 * units, and searchText answers with an empty optional when it finds nothing. The last test turns
 * to byte blocks, where a real has to lie wholly inside the data.
 */
#include "runtimeCore/stringAlgorithms.h"

#include "runtimeCore/characterClasses.h"
#include "runtimeCore/coreError.h"

#include <gtest/gtest.h>

namespace cvx::runtime {
namespace {

// The token is the longest valid prefix after leading white space. In "3e+" no digit follows the
// exponent sign, so the token is "3" and "e+" is left over.
TEST(StringAlgorithms, FrontTokenCases) {
  struct Case {
    std::u16string_view text, token, rest;
  };
  const Case cases[] = {
      {u"  x1_2+3", u"x1_2", u"+3"},
      {u"0x1F)", u"0x1F", u")"},
      {u"1.5e+3,", u"1.5e+3", u","},
      {u"1e5x", u"1e5", u"x"},
      {u"1.e5", u"1", u".e5"},
      {u"2.5.1", u"2.5", u".1"},
      {u"3e+", u"3", u"e+"},
      {u"0o17 ", u"0o17", u" "},
      {u"0o8", u"0", u"o8"},
      {u"0xg", u"0", u"xg"},
      {u"0x00000000000000001234", u"0x00000000000000001234", u""}, // leading zeros are not significant
      {u"0x12345678901234567", u"0", u"x12345678901234567"},       // 17 digits do not fit 64 bits
      {u"0o1777777777777777777777", u"0o1777777777777777777777", u""},
      {u"0o2777777777777777777777", u"0", u"o2777777777777777777777"},
      {u"\t_a9 b", u"_a9", u" b"},
      {u"\x00e9t\x00e9!", u"\x00e9t\x00e9", u"!"},
      {u"+-", u"+", u"-"},
  };
  for (const Case& c : cases) {
    const std::optional<Token> t = frontToken(c.text);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(c.text.substr(t->begin, t->end - t->begin), c.token);
    EXPECT_EQ(c.text.substr(t->end), c.rest);
  }
  EXPECT_FALSE(frontToken(u" \t\r\n").has_value());
  EXPECT_FALSE(frontToken(u"").has_value());
}

TEST(StringAlgorithms, CreateAndSearch) {
  EXPECT_EQ(createFilled(5, u"ab"), u"ababa");
  EXPECT_EQ(createFilled(0, u""), u"");
  try {
    createFilled(1, u"");
    ADD_FAILURE();
  } catch (const CoreError& e) {
    EXPECT_EQ(e.code(), ErrorCode::notPositive);
  }
  EXPECT_EQ(searchText(u"abcabc", u"ca"), 2u);
  EXPECT_EQ(searchText(u"abc", u""), 0u);
  // An empty pattern is found at 0 in "abc", but an empty text contains nothing, not even the
  // empty pattern.
  EXPECT_FALSE(searchText(u"", u""));
  EXPECT_EQ(searchTextBack(u"abcabc", u"bc"), 4u);
  EXPECT_EQ(searchTextBack(u"abc", u""), 3u);
  EXPECT_FALSE(searchTextBack(u"ab", u"abc"));
  // The result is one past the match: the 'a' at index 3 gives 4, which leaves 0 free to mean not
  // found.
  EXPECT_EQ(searchBackChar(u"abca", u'a'), 4u);
  EXPECT_EQ(searchBackChar(u"abc", u'a'), 1u);
  EXPECT_EQ(searchBackChar(u"", u'a'), 0u);
  const std::uint8_t bytes[] = {1, 2, 3, 4, 5};
  const std::uint8_t tail[] = {4, 5};
  EXPECT_EQ(binarySearch(bytes, tail), 3u);
  EXPECT_EQ(binarySearch(bytes, {}), 0u);
  EXPECT_FALSE(binarySearch({}, tail));
}

TEST(StringAlgorithms, Replace) {
  struct Case {
    std::u16string_view text, old, with;
    // 1 matches exactly and 0 ignores case; -1 ignores case too, but gives the replacement the
    // case of each match, so "CAT" becomes "DOG".
    int mode;
    bool firstOnly;
    std::u16string_view expected;
    std::size_t count;
  };
  const Case cases[] = {
      {u"aaaa", u"aa", u"b", 1, false, u"bb", 2},
      {u"aaaa", u"aa", u"b", 1, true, u"baa", 1},
      {u"Cat CAT", u"cat", u"dog", -1, false, u"Dog DOG", 2},
      {u"Cat CAT", u"cat", u"dog", 0, false, u"dog dog", 2},
      {u"Cat CAT", u"cat", u"dog", 1, false, u"Cat CAT", 0},
      {u"x-y-z", u"-", u"", 1, false, u"xyz", 2},
      {u"abc", u"abcd", u"q", 1, false, u"abc", 0},
  };
  for (const Case& c : cases) {
    const Replacement r = replaceText(c.text, c.old, c.with, c.mode, c.firstOnly);
    // A result without a text counts as the input unchanged.
    EXPECT_EQ(r.text.value_or(std::u16string(c.text)), c.expected);
    EXPECT_EQ(r.count, c.count);
  }
}

TEST(StringAlgorithms, TrimmingAndClasses) {
  EXPECT_EQ(trimFrontIndex(u"  \tab "), 3u);
  EXPECT_EQ(trimLastLength(u" ab \r\n"), 3u);
  // Runs shrink to one space, at the ends too. No value comes back for "a b", which needs no
  // change, nor for white space alone.
  EXPECT_EQ(trimInner(u" a  b\t\tc "), u" a b c ");
  EXPECT_FALSE(trimInner(u"a b"));
  EXPECT_FALSE(trimInner(u"   "));
  EXPECT_TRUE(isAllLetters(u""));
  EXPECT_TRUE(isAllLetters(u"Zo\x00eb\x0416"));
  EXPECT_FALSE(isAllLetters(u"a1"));
  EXPECT_EQ(toUpperCase(u'\x00e9'), u'\x00c9');
  EXPECT_EQ(toLowerCase(u'\x0416'), u'\x0436');
  EXPECT_EQ(toUpperCase(u'\x0101'), u'\x0100');
  // U+00D7 is the multiplication sign; it sits among the capital letters of Latin-1 but has no
  // lower case.
  EXPECT_EQ(toLowerCase(u'\x00d7'), u'\x00d7');
  EXPECT_LT(compareN(u"abc", u"abd", 3), 0);
  EXPECT_EQ(compareN(u"abc", u"abd", 2), 0);
  EXPECT_GT(compareN(u"\xFFFF", u"a", 1), 0);
}

TEST(StringAlgorithms, SystemStringEscapesAndCompactHex) {
  const std::u16string system = std::u16string(1, u'\0');
  EXPECT_EQ(escapeSystemString(system), u"\xFFFF\xFFFF");
  EXPECT_EQ(unescapeToSystemString(u"\xFFFF\xFFFF"), system);
  const std::u16string mixed = std::u16string(u"a") + u'\0' + u"\xFFFF" + u"b";
  // The zero unit and U+FFFF take two units each, the letters one: 1 + 2 + 2 + 1 = 6.
  EXPECT_EQ(escapedSystemStringLength(mixed), 6u);
  EXPECT_EQ(unescapeToSystemString(escapeSystemString(mixed)), mixed);
  const std::uint8_t bytes[] = {0x0A, 0xFF};
  EXPECT_EQ(toStringCompact(bytes), u"0AFF");
  EXPECT_EQ(toBinaryCompact(u"0aff"), (std::vector<std::uint8_t>{0x0A, 0xFF}));
  EXPECT_FALSE(toBinaryCompact(u"0af"));
  EXPECT_FALSE(toBinaryCompact(u"0g"));
}

TEST(StringAlgorithms, RealsInsideBinariesStayInsideTheData) {
  std::vector<std::uint8_t> data(12);
  setRealAt(data, 4, 2.5);
  EXPECT_EQ(getRealAt(data, 4), 2.5);
  // A real takes 8 bytes, so 5 ends at 13 of 12. 0xFFFFFFFC + 8 wraps to 4 in 32 bits, so a check
  // on that sum would let it pass.
  for (std::uint32_t offset : {5u, 12u, 0xFFFFFFFCu}) {
    try {
      setRealAt(data, offset, 1.0);
      ADD_FAILURE() << offset;
    } catch (const CoreError& e) {
      EXPECT_EQ(e.code(), ErrorCode::valueOutOfRange);
    }
  }
  std::vector<std::uint8_t> tiny(3);
  EXPECT_THROW(getRealAt(tiny, 0), CoreError);
}

} // namespace
} // namespace cvx::runtime
