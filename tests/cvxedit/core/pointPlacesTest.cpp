// Points and places: the caret's point, the column under a pixel, the position under a point,
// and the qualified word at the caret.
#include "cvxedit/core/pointPlaces.h"

#include "cvxedit/core/editorError.h"
#include "editorFixture.h"

#include <climits>
#include <gtest/gtest.h>

namespace cvx::edit {
namespace {

using test::EditorFixture;

TEST(Points, CaretPointExpandsTabsAndScrolls) {
  EditorFixture f(u"a\tb\nxyz");
  f.editor.placeCaret(1, 3); // before "b", at display column 5
  EXPECT_EQ(edit_GetCaretPoint(f.editor), (Point{4 + 32, 16}));
  f.editor.topOffset = 20;
  f.editor.placeCaret(2, 2);
  f.editor.scrollX = 8;
  EXPECT_EQ(edit_GetCaretPoint(f.editor), (Point{4 + 8 - 8, 2 * 16 + 20}));
}

TEST(Points, ColumnUnderAPixelTakesTheNearerEdge) {
  EditorFixture f(u"abcd\na\tb");
  struct Case {
    int row;
    int x;
    int column;
  } cases[] = {
      {1, 4 + 16 + 3, 3}, // left half of "c"
      {1, 4 + 16 + 4, 4}, // right half of "c" counts for the next column
      {1, 0, 1},          // left of the text
      {1, 500, 5},        // beyond the row's end
      {2, 4 + 8 + 9, 2},  // inside the tab (display columns 2-4), left half
      {2, 4 + 8 + 13, 3}, // right half of the tab
      {1, INT_MIN, 1},    // points far outside the window
      {1, INT_MAX, 5},
  };
  for (const Case& c : cases) {
    int edge = -1;
    EXPECT_EQ(point_ColumnAt(f.editor, c.row, c.x, edge), c.column) << c.row << " " << c.x;
  }
}

TEST(Points, PositionUnderAPointAndTheStatusLine) {
  EditorFixture f(u"abc\ndefg\nh");
  f.editor.topOffset = 20;
  int column = 0;
  int row = 0;
  EXPECT_EQ(edit_GetPointPos(f.editor, {4 + 8 * 2, 20 + 16 + 5}, column, row), 7); // row 2, before "f"
  EXPECT_EQ(row, 2);
  EXPECT_EQ(column, 3);
  EXPECT_EQ(edit_GetPointPos(f.editor, {0, 20 + 16 * 9}, column, row), 10); // below the text: last row
  EXPECT_EQ(row, 3);
  try {
    edit_GetPointPos(f.editor, {10, 5}, column, row);
    FAIL();
  } catch (const EditorError& error) {
    EXPECT_EQ(error.code(), 6903);
    EXPECT_EQ(error.text(), u"edit_GetPointPos: There is no point position in window status bar");
  }
  point_ToCaret(f.editor, {4 + 8 * 2, 20 + 16 + 5});
  EXPECT_EQ(f.editor.caret(), (Place{2, 3}));
  EXPECT_EQ(f.editor.caretX, 16);
  EXPECT_EQ(edit_GetLastLineHeight(f.editor), 400 - 20 - 25 * 16);
  point_ToCaret(f.editor, {INT_MIN, INT_MIN}); // above and left of the window: the first place
  EXPECT_EQ(f.editor.caret(), (Place{1, 1}));
}

TEST(QualifiedWord, WordAtOrBeforeTheCaretAndItsQualifier) {
  struct Case {
    const char16_t* text;
    int column;
    const char16_t* qualifier;
    const char16_t* word;
    int wordStart;
  } cases[] = {
      {u"x = list::append(y)", 12, u"list", u"append", 11},
      {u"x = list::append(y)", 17, u"list", u"append", 11}, // just after the word
      {u"a:b", 3, u"a", u"b", 3},
      {u"f(x) = y", 6, u"", u"", 0}, // on "=" after a blank: no word
      {u"(q)::name", 7, u")", u"name", 6},
  };
  for (const Case& c : cases) {
    EditorFixture f(c.text);
    f.editor.placeCaret(1, c.column);
    QualifiedWord w;
    EXPECT_TRUE(edit_GetWordWithClass(f.editor, w));
    EXPECT_EQ(w.qualifier, c.qualifier);
    EXPECT_EQ(w.word, c.word);
    EXPECT_EQ(w.wordStart, c.wordStart);
    EXPECT_EQ(w.row, 1);
  }
}

} // namespace
} // namespace cvx::edit
