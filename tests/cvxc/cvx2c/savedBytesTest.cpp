// Comparing a header's text with a file's bytes without converting the text: equal only when every
// unit is its byte, unequal at the first difference (at the edges of the blocks compared at once,
// in the tail) or with another length, and no answer when a unit outside ASCII comes
// before any difference. A text read back from a file in another encoding, with its CR LF folded,
// is the header's text when only those line ends differ.
#include "cvxc/cvx2c/savedBytes.h"

#include <gtest/gtest.h>
#include <optional>
#include <span>
#include <string>

namespace cvx::compiler::cvx2c {
namespace {

std::string asciiBytes(const std::u16string& text) {
  return {text.begin(), text.end()};
}

TEST(SavedBytes, TextIsComparedWithTheBytesItWouldBeSavedAs) {
  const std::u16string sixteen = u"0123456789abcdef";
  const std::u16string lines =
      u"#pragma once\r\n\r\nclass x_class {\r\npublic:\r\n\tvirtual void draw();\r\n};\r\n";
  const std::string saved = asciiBytes(lines);
  const std::u16string wide = sixteen + sixteen + sixteen + u"\r\n";
  const std::string wideBytes = asciiBytes(wide);
  const std::optional<bool> noAnswer;
  const struct {
    const char* title;
    std::u16string text;
    std::string bytes;
    std::optional<bool> expected;
  } cases[] = {
      {"empty", u"", "", true},
      {"lines", lines, saved, true},
      {"a text shorter than a block", u"};\r\n", "};\r\n", true},
      {"a bare line feed in the file", lines, std::string(saved).erase(12, 1), false},
      {"the file one byte short", lines, saved.substr(0, saved.size() - 1), false},
      {"the file one byte longer", lines, saved + " ", false},
      // Fifty units: a block of thirty-two, one of sixteen and a tail of two.
      {"a byte differs in the first unit", wide, std::string(wideBytes).replace(0, 1, "X"), false},
      {"a byte differs in the last unit of the wide block", wide, std::string(wideBytes).replace(31, 1, "X"),
       false},
      {"a byte differs in the first unit of the block of sixteen", wide,
       std::string(wideBytes).replace(32, 1, "X"), false},
      {"a byte differs in the last unit of the block of sixteen", wide,
       std::string(wideBytes).replace(47, 1, "X"), false},
      {"a byte differs in the tail", wide, std::string(wideBytes).replace(49, 1, "X"), false},
      {"fifty units", wide, wideBytes, true},
      {"a unit outside ASCII before any difference", sixteen + u"\u00e9" + sixteen,
       asciiBytes(sixteen) + "\xe9" + asciiBytes(sixteen), noAnswer},
      {"a unit outside ASCII in a short text", u"caf\u00e9\r\n", "caf\xe9\r\n", noAnswer},
      // The code page's byte of the euro sign is not its narrowed unit: no false "unequal".
      {"a unit outside ASCII whose byte is not its low byte", sixteen + u"\u20ac" + sixteen.substr(1),
       asciiBytes(sixteen) + "\x80" + asciiBytes(sixteen.substr(1)), noAnswer},
      {"a unit outside ASCII whose byte is not its low byte, in the block of sixteen",
       std::u16string(wide).replace(40, 1, u"\u20ac"), std::string(wideBytes).replace(40, 1, "\x80"),
       noAnswer},
      {"a unit outside ASCII whose byte is not its low byte, in the tail", u"\u20ac\r\n", "\x80\r\n",
       noAnswer},
      {"a difference in a block before the one with a unit outside ASCII", u"abX" + sixteen + u"\u00e9",
       "abY" + asciiBytes(sixteen) + "\xe9", false},
  };
  for (const auto& c : cases) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
    EXPECT_EQ(isSavedAs(c.text, std::span<const std::uint8_t>(data, c.bytes.size())), c.expected) << c.title;
  }
}

TEST(SavedBytes, FoldedTextDiffersFromTheHeaderOnlyInLineEnds) {
  const struct {
    const char* title;
    std::u16string folded;
    std::u16string text;
    bool expected;
  } cases[] = {
      {"line ends folded", u"a\nb\n", u"a\r\nb\r\n", true},
      {"a lone CR stays", u"a\rb\n", u"a\rb\r\n", true},
      {"a CR before a line end", u"a\r\n", u"a\r\r\n", true},
      {"a line end missing", u"ab", u"a\r\nb", false},
      {"the file longer", u"a\nbc", u"a\r\nb", false},
      {"the file shorter", u"a\nb", u"a\r\nbc", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isFoldedText(c.folded, c.text), c.expected) << c.title;
}

} // namespace
} // namespace cvx::compiler::cvx2c
