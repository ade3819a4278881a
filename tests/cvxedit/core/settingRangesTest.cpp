// Settings and places taken from the caller at the edges of their ranges: sizes below 1 are
// refused, sizes past the largest tab size are taken as it, and rows of tabs then widen only by
// that much.
#include "cvxedit/core/editorError.h"
#include "cvxedit/core/lineColumns.h"
#include "editorFixture.h"

#include <climits>
#include <gtest/gtest.h>

namespace cvx::edit {
namespace {

using test::EditorFixture;

TEST(SettingRanges, TabAndIndentSizesAreRefusedBelowOneAndClampedAboveTheLargest) {
  struct Case {
    int size;
    bool refused;
    int kept;
  } cases[] = {
      {INT_MIN, true, 4},
      {-1, true, 4},
      {0, true, 4},
      {1, false, 1},
      {largestTabSize, false, largestTabSize},
      {largestTabSize + 1, false, largestTabSize},
      {INT_MAX, false, largestTabSize},
  };
  for (const Case& c : cases) {
    EditorFixture f;
    bool tabRefused = false, indentRefused = false;
    try {
      edit_SetTabSize(f.module, c.size);
    } catch (const EditorError& error) {
      tabRefused = error.code() == 6911;
    }
    try {
      edit_SetIndentSize(f.module, c.size);
    } catch (const EditorError& error) {
      indentRefused = error.code() == 6911;
    }
    EXPECT_EQ(tabRefused, c.refused) << c.size;
    EXPECT_EQ(indentRefused, c.refused) << c.size;
    EXPECT_EQ(f.module.tabSize, c.kept) << c.size;
    EXPECT_EQ(f.module.indentSize, c.kept) << c.size;
  }
}

TEST(SettingRanges, TheLargestTabSizeWidensATabByItsSizeOnly) {
  EditorFixture f(u"a\tb\n\t\tx");
  edit_SetTabSize(f.module, INT_MAX);
  EXPECT_EQ(line_DisplayColumn(u"a\tb", 3, f.module.tabSize, false), largestTabSize + 1);
  edit_GotoLinePos(f.editor, 2, 3);
  edit_Up(f.editor);
  edit_ExpandTabs(f.editor);
  EXPECT_EQ(f.text(), u"a" + std::u16string(largestTabSize - 1, u' ') + u"b\n" +
                          std::u16string(2 * largestTabSize, u' ') + u"x");
}

TEST(SettingRanges, DisplayColumnsOfLongRowsSaturateInsteadOfWrapping) {
  std::u16string tabs(1 << 24, u'\t');
  EXPECT_EQ(line_DisplayColumn(tabs, static_cast<int>(tabs.size()) + 1, largestTabSize, false), INT_MAX);
  EXPECT_EQ(line_DisplayColumn(u"ab", INT_MAX, largestTabSize, false), INT_MAX);
}

} // namespace
} // namespace cvx::edit
