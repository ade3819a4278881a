// Column arithmetic over one row: the tab search, the display column and the expanded prefix that
// caret placement measures on every keystroke, against the whole row's expansion.
#include "cvxedit/core/lineColumns.h"

#include "cvxedit/core/editor.h"

#include <gtest/gtest.h>

namespace cvx::edit {
namespace {

// A tab at every place of rows one to nine units long (each lane of the four-unit search, and
// the units left after it), and units that share a byte with the tab but are none.
TEST(LineColumns, TabIsFoundAtEveryPlaceAndOnlyATab) {
  for (std::size_t length = 1; length <= 9; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      std::u16string row(length, u'a');
      row[at] = unitTab;
      EXPECT_TRUE(line_HoldsTab(row)) << length << " " << at;
    }
    EXPECT_FALSE(line_HoldsTab(std::u16string(length, u'a'))) << length;
  }
  EXPECT_FALSE(line_HoldsTab(u""));
  EXPECT_FALSE(line_HoldsTab(u"\u0109\u0900\u0008\u000A\u0909\u8009\u0989\u1111"));
}

// The prefix is the start of the whole expansion, whatever the row and the limit: tabs inside and
// at the cut, hyperfield markers and hidden text, limits past the end.
TEST(LineColumns, ExpandedPrefixIsTheStartOfTheWholeExpansion) {
  const std::u16string rows[] = {
      u"",          u"plain text without a tab", u"\tleading tab",
      u"a\tb\t\tc", u"tab at the end\t",         u"x\u000Bfield\u000E\thidden\u000F\ty",
  };
  for (const std::u16string& row : rows) {
    for (bool hyper : {false, true}) {
      const std::u16string whole = line_ExpandTabs(row, 4, hyper);
      for (std::size_t limit = 0; limit <= whole.size() + 3; ++limit) {
        std::u16string scratch;
        EXPECT_EQ(line_ExpandedPrefix(row, 4, hyper, limit, scratch), whole.substr(0, limit))
            << "hyper " << hyper << " limit " << limit;
      }
    }
  }
}

// Display columns of rows with and without tabs, inside and past the end.
TEST(LineColumns, DisplayColumnsCountTabStopsAndColumnsPastTheEnd) {
  struct Case {
    const char16_t* row;
    int column;
    int display;
  } cases[] = {
      {u"abc", 1, 1},  {u"abc", 3, 3},  {u"abc", 4, 4},  {u"abc", 9, 9},  {u"", 5, 5},      {u"a\tb", 2, 2},
      {u"a\tb", 3, 5}, {u"a\tb", 4, 6}, {u"a\tb", 7, 9}, {u"\t\t", 3, 9}, {u"abc\t", 0, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(line_DisplayColumn(c.row, c.column, 4, false), c.display) << c.column;
}

} // namespace
} // namespace cvx::edit
