// Menu item texts both ways, the window-menu position and the search for an item by its text.
#include "cvxgui/core/menuText.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace cvx::gui {
namespace {

// Checks menu texts in both directions between a single string, where a leading bar asks for a
// break, and the native pair of text and flags. The two directions are not exact inverses: long
// texts stay cut, and both native break flags come back as the same bar. The search walks nested
// item lists and answers with one native position per level, not with list indexes.
TEST(MenuText, ToNative) {
  const std::u16string breakText = u"|Next", plain = u"&Open\tCtrl+O", bar = u"|";
  const std::u16string longText(300, u'x'), longBreak = u"|" + std::u16string(300, u'y');
  EXPECT_EQ(menuTextToNative(&breakText).text, u"Next");
  EXPECT_EQ(menuTextToNative(&breakText).flags, mfMenuBarBreak);
  EXPECT_EQ(menuTextToNative(&plain).text, plain);
  EXPECT_EQ(menuTextToNative(&plain).flags, 0u);
  EXPECT_EQ(menuTextToNative(&bar).text, u"");
  EXPECT_EQ(menuTextToNative(nullptr).text, u" ");
  EXPECT_EQ(menuTextToNative(&longText).text.size(), 249u);
  // The cut comes before the bar is taken off: 301 characters become 249, and 248 remain without
  // the bar.
  EXPECT_EQ(menuTextToNative(&longBreak).text, std::u16string(248, u'y'));
}

TEST(MenuText, FromNative) {
  EXPECT_EQ(menuTextFromNative(u"Next", mfMenuBarBreak), u"|Next");
  EXPECT_EQ(menuTextFromNative(u"Next", mfMenuBreak), u"|Next");
  EXPECT_EQ(menuTextFromNative(u"Next", 0x8), u"Next");
  EXPECT_EQ(menuTextFromNative(u" ", 0), u"");
  EXPECT_EQ(menuTextFromNative(std::u16string(260, u'z'), 0).size(), 249u);
}

// The last marked item wins, but a mark on item 0 alone counts as none, and then the answer is the
// number of items.
TEST(MenuText, WindowMenuPosition) {
  const struct {
    std::vector<bool> marked; // std::vector<bool> has no span; copied below
    std::uint32_t position;
  } rows[] = {{{false, false, false}, 3},
              {{true, false, false}, 3},
              {{false, true, false}, 1},
              {{false, true, true}, 2},
              {{}, 0}};
  for (const auto& r : rows) {
    const std::unique_ptr<bool[]> marks(new bool[r.marked.size() + 1]);
    for (std::size_t i = 0; i < r.marked.size(); ++i) marks[i] = r.marked[i];
    EXPECT_EQ(windowMenuPosition(std::span<const bool>(marks.get(), r.marked.size())), r.position);
  }
}

TEST(MenuText, FindByTextMapsNativePositions) {
  // A bar whose first native item (position 0, no text) is absent from the list: File is at 1.
  std::vector<menuSearchItem> bar(2);
  bar[0] = {true, u"&File", 1, {}};
  bar[0].subMenu = {{false, u"", 0, {}}, {true, u"&Open\tCtrl+O", 1, {}}, {true, u"Sa\\ave", 2, {}}};
  bar[1] = {true, u"|&Help", 3, {{true, u"&About", 0, {}}}};
  const struct {
    const char16_t* searched;
    std::vector<std::uint32_t> path;
  } rows[] = {
      {u"file", {1}}, {u"open\tctrl+o", {1, 1}}, {u"SAVE", {1, 2}}, {u"help", {3}}, {u"about", {3, 0}}};
  for (const auto& r : rows) {
    const auto path = findMenuItemPath(bar, r.searched);
    ASSERT_TRUE(path) << std::string(r.searched, r.searched + 3);
    EXPECT_EQ(*path, r.path);
  }
  // The text after the tab is part of the comparison, so the label alone does not match. An empty
  // search finds nothing, although the list holds an item with empty text.
  EXPECT_FALSE(findMenuItemPath(bar, u"open"));
  EXPECT_FALSE(findMenuItemPath(bar, u""));
}

TEST(MenuText, SearchIsBoundedToTenLevels) {
  menuSearchItem deepest{true, u"deep", 0, {}};
  // Eleven wrappings put the item on the twelfth level, counting the bar itself as the first.
  for (int level = 0; level < 11; ++level) deepest = {true, u"level", 0, {deepest}};
  const std::vector<menuSearchItem> bar = {deepest};
  EXPECT_FALSE(findMenuItemPath(bar, u"deep"));
  EXPECT_EQ(menuSearchText(std::u16string(300, u'a')).size(), 259u);
}

} // namespace
} // namespace cvx::gui
