/*
 * Checks the text forms of single values by writing each one to a fresh in-memory target and
 * comparing the result with an exact UTF-16 literal. The round trip works differently: it strips
 * the quotes, undoes the escapes through escapedCharacter and compares code units, which ties the
 * writer's escapes to that lookup.
 */
#include "runtimeCore/termTextForms.h"

#include "runtimeCore/fastStringTarget.h"
#include "runtimeCore/termTextEscapes.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace cvx::runtime {
namespace {

std::u16string written(const std::function<void(OutputStream&)>& write) {
  FastStringTarget target;
  OutputStream out(target);
  write(out);
  return target.text(out);
}

// Undoes the writer's escapes the way the reader does, to show that every written text reads back.
std::u16string unescape(std::u16string_view body) {
  std::u16string text;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == u'\\') {
      // Steps over the backslash to the letter after it. If a backslash ends the body, at() throws
      // instead of reading past the end.
      const char16_t c = escapedCharacter(body.at(++i));
      EXPECT_NE(c, 0) << "the writer wrote an escape the reader does not know";
      text.push_back(c);
    } else {
      text.push_back(body[i]);
    }
  }
  return text;
}

TEST(TermTextForms, StringsAndCharactersEscapeWhatTheReaderUnescapes) {
  EXPECT_EQ(written([](OutputStream& o) { writeQuotedString(o, u"a\"b\\\n"); }), u"\"a\\\"b\\\\\\n\"");
  EXPECT_EQ(written([](OutputStream& o) { writeQuotedString(o, u""); }), u"\"\"");
  EXPECT_EQ(written([](OutputStream& o) { writeQuotedCharacter(o, u'\t'); }), u"'\\t'");
  EXPECT_EQ(written([](OutputStream& o) { writeQuotedCharacter(o, u'x'); }), u"'x'");
  EXPECT_EQ(written([](OutputStream& o) { writeQuotedCharacter(o, u'\''); }), u"'''");
  // Every code unit survives the round trip through the escapes.
  std::u16string all;
  // Starts at 1 because unescape takes a zero from escapedCharacter as an unknown escape.
  for (char16_t c = 1; c < 0x200; ++c) all.push_back(c);
  // A lone surrogate and 0xFFFF must also survive, so text is kept unit by unit and not checked as
  // Unicode.
  all += u"\xFFFF\xD800";
  const std::u16string text = written([&](OutputStream& o) { writeQuotedString(o, all); });
  ASSERT_GE(text.size(), 2u);
  // The size check above keeps size() - 2 from wrapping round to a huge count.
  EXPECT_EQ(unescape(std::u16string_view(text).substr(1, text.size() - 2)), all);
}

TEST(TermTextForms, BinariesWordsAndNumbers) {
  const std::uint8_t bytes[] = {1, 255, 10};
  EXPECT_EQ(written([&](OutputStream& o) { writeBinaryForm(o, bytes); }), u"$[01,FF,0A]");
  EXPECT_EQ(written([](OutputStream& o) { writeBinaryForm(o, {}); }), u"$[]");
  std::vector<std::uint8_t> many(300, 0xAB);
  std::u16string expected = u"$[AB";
  for (int i = 1; i < 300; ++i) expected += u",AB";
  expected += u"]";
  EXPECT_EQ(written([&](OutputStream& o) { writeBinaryForm(o, many); }), expected);
  EXPECT_EQ(written([](OutputStream& o) { writeWordForm(o, 0x12FF7C); }), u"0012FF7C");
  EXPECT_EQ(written([](OutputStream& o) { writeWordForm(o, 0xDEADBEEF); }), u"DEADBEEF");
  // The explicit 64-bit type selects the signed overload.
  EXPECT_EQ(written([](OutputStream& o) {
              writeDecimal(o, std::int64_t{std::numeric_limits<std::int32_t>::min()});
            }),
            u"-2147483648");
  // The magnitude of this minimum has no positive std::int64_t, so plain negation would overflow.
  EXPECT_EQ(written([](OutputStream& o) { writeDecimal(o, std::numeric_limits<std::int64_t>::min()); }),
            u"-9223372036854775808");
  EXPECT_EQ(written([](OutputStream& o) { writeDecimal(o, std::numeric_limits<std::uint64_t>::max()); }),
            u"18446744073709551615");
  EXPECT_EQ(written([](OutputStream& o) { writeDecimal(o, std::int64_t{0}); }), u"0");
  EXPECT_EQ(written([](OutputStream& o) { writeReal(o, 0.1, 15); }), u"0.1");
  EXPECT_EQ(written([](OutputStream& o) { writeReal(o, 1.0, 17); }), u"1");
  // The last argument counts significant digits: 0.6666... at 3 digits rounds to 0.667.
  EXPECT_EQ(written([](OutputStream& o) { writeReal(o, 2.0 / 3.0, 3); }), u"0.667");
  EXPECT_EQ(written([](OutputStream& o) { writeTwoWordForm(o, "@factDB", 1, 0xABC); }),
            u"@factDB(00000001,00000ABC)");
}

} // namespace
} // namespace cvx::runtime
