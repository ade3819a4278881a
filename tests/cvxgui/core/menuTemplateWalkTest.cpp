// The menu-template walk: the top-level items counted and the first top-level MF_HELP item found,
// over templates written byte by byte (little-endian words: option, command id unless a pop-up,
// UTF-16 text with its terminator), and the refusal of cut or malformed templates.
#include "cvxgui/core/menuTemplateWalk.h"

#include <gtest/gtest.h>
#include <vector>

namespace cvx::gui::test {
namespace {

// "A" (id 1), then "B" (id 2) marked MF_HELP and MF_END: the help item's option word is at 12.
const std::vector<std::uint8_t> twoItems{0x00, 0x00, 0x00, 0x00,                         // header
                                         0x00, 0x00, 0x01, 0x00, 0x41, 0x00, 0x00, 0x00, // A
                                         0x80, 0x40, 0x02, 0x00, 0x42, 0x00, 0x00, 0x00};

// A pop-up "P" holding a pop-up "Q" (the last of P's items) holding "x" (id 7); then "H" marked
// MF_HELP|MF_POPUP|MF_END holding "y" (id 8).
const std::vector<std::uint8_t> nested{
    0x00, 0x00, 0x00, 0x00,                         // header
    0x10, 0x00, 0x50, 0x00, 0x00, 0x00,             // P, pop-up
    0x90, 0x00, 0x51, 0x00, 0x00, 0x00,             // Q, pop-up, last of P
    0x80, 0x00, 0x07, 0x00, 0x78, 0x00, 0x00, 0x00, // x, last of Q (and so P ends too)
    0x90, 0x40, 0x48, 0x00, 0x00, 0x00,             // H at 24, help pop-up, last of the top level
    0x80, 0x00, 0x08, 0x00, 0x79, 0x00, 0x00, 0x00  // y
};

TEST(MenuTemplateWalk, CountsTopLevelItemsAndFindsTheHelpMark) {
  const auto two = walkMenuTemplate(twoItems);
  ASSERT_TRUE(two.has_value());
  EXPECT_EQ(two->topLevelItems, 2u);
  ASSERT_TRUE(two->helpPosition.has_value());
  EXPECT_EQ(*two->helpPosition, 1u);
  EXPECT_EQ(two->helpOptionOffset, 12u);

  const auto deep = walkMenuTemplate(nested);
  ASSERT_TRUE(deep.has_value());
  EXPECT_EQ(deep->topLevelItems, 2u);
  ASSERT_TRUE(deep->helpPosition.has_value());
  EXPECT_EQ(*deep->helpPosition, 1u);
  EXPECT_EQ(deep->helpOptionOffset, 24u);

  std::vector<std::uint8_t> unmarked = twoItems;
  unmarked[13] = 0x00; // "B" without MF_HELP
  const auto plain = walkMenuTemplate(unmarked);
  ASSERT_TRUE(plain.has_value());
  EXPECT_FALSE(plain->helpPosition.has_value());
  EXPECT_EQ(plain->topLevelItems, 2u);
}

TEST(MenuTemplateWalk, CutOrMalformedTemplatesAreRefused) {
  for (std::size_t length = 0; length < nested.size(); ++length)
    EXPECT_FALSE(walkMenuTemplate(std::span(nested.data(), length)).has_value()) << length;
  std::vector<std::uint8_t> extended = twoItems;
  extended[0] = 1; // the extended template's version
  EXPECT_FALSE(walkMenuTemplate(extended).has_value());
  std::vector<std::uint8_t> header = twoItems;
  header[2] = 0xFF; // a header claiming more bytes than there are
  EXPECT_FALSE(walkMenuTemplate(header).has_value());
  std::vector<std::uint8_t> endless = twoItems;
  endless[12] = 0x00; // the last item does not end the level
  EXPECT_FALSE(walkMenuTemplate(endless).has_value());
}

} // namespace
} // namespace cvx::gui::test
