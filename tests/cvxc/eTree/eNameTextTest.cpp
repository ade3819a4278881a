// The text of a name in one word: every text reads back as the same units at the same address,
// whether it packs (fewer than 65,535 units at an address of 48 bits) or is kept as a view of its
// own (65,535 units or more, or an address beyond 48 bits); it is made from what reads as a text
// view and compares as one. A name is two words.
#include "cvxc/eTree/eTreeCommon.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace cvx::compiler::eTree {
namespace {

static_assert(sizeof(eName) == 16);

TEST(eNameText, ReadsBackEveryText) {
  const std::u16string longest(65534, u'a'), tooLong(65535, u'b'), farLonger(100000, u'c');
  // An address beyond 48 bits, never read: only the view is kept.
  const auto* far = reinterpret_cast<const char16_t*>(std::uintptr_t{1} << 48 | 0x1000);
  const struct Case {
    const char* what;
    std::u16string_view text;
  } cases[] = {
      {"empty", {}},
      {"one unit", u"x"},
      {"a name", u"someName"},
      {"the longest that packs", longest},
      {"one unit longer", tooLong},
      {"far longer", farLonger},
      {"at an address beyond 48 bits", {far, 3}},
      {"empty, at an address beyond 48 bits", {far, 0}},
  };
  for (const Case& c : cases) {
    const eNameText text(c.text);
    EXPECT_EQ(text.view().data(), c.text.data()) << c.what;
    EXPECT_EQ(text.size(), c.text.size()) << c.what;
    EXPECT_EQ(text.empty(), c.text.empty()) << c.what;
    const eName name{nullptr, c.text};
    EXPECT_EQ(name.text.data(), c.text.data()) << c.what;
    EXPECT_EQ(name.text.length(), c.text.size()) << c.what;
  }
  EXPECT_EQ(eNameText().view(), std::u16string_view());
}

TEST(eNameText, IsMadeAndComparedAsATextView) {
  const std::u16string written = u"Count";
  const eName fromString{nullptr, written}, fromLiteral{nullptr, u"Count"}, other{nullptr, u"Counter"};
  EXPECT_TRUE(fromString.text == fromLiteral.text);
  EXPECT_TRUE(fromString.text == u"Count");
  EXPECT_TRUE(fromString.text == written);
  EXPECT_TRUE(std::u16string_view(u"Count") == fromLiteral.text);
  EXPECT_FALSE(fromString.text == other.text);
  EXPECT_TRUE(fromString.text < other.text);
  EXPECT_TRUE(other.text > u"Count");
  EXPECT_EQ(std::u16string(fromString.text), written);
  EXPECT_EQ(fromString.text.substr(1, 3), u"oun");
  EXPECT_EQ(fromString.text.front(), u'C');
  EXPECT_EQ(fromString.text.back(), u't');
  EXPECT_EQ(fromString.text[2], u'u');
  EXPECT_TRUE(other.text.starts_with(u"Count") && other.text.ends_with(u"er"));
  EXPECT_EQ(other.text.find(u"nt"), 3u);
  std::u16string joined = u"<";
  joined += fromString.text;
  EXPECT_EQ(joined, u"<Count");
}

} // namespace
} // namespace cvx::compiler::eTree
