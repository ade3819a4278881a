// Hyperfield column conversions, checks and range deletion.
#include "cvxedit/core/hyperfields.h"

#include "cvxedit/core/editorError.h"
#include "cvxedit/core/lineColumns.h"
#include "editorFixture.h"

#include <gtest/gtest.h>

namespace cvx::edit {
namespace {

// The tests convert between raw rows and visible columns, and create, check, delete and unwrap
// hyperfields. In a raw row a field is 0x0B, its visible text, 0x0E, its hidden text and 0x0F, and
// columns count from 1. This sample row has 21 raw units but only the 12 visible ones of "see Help
// now"; several tests start from it.
const std::u16string helpLine = u"see \x0bHelp\x0etopic7\x0f now";

TEST(Hyperfields, CreatingOneOverASelectionAndItsColumns) {
  test::EditorFixture f(u"see Help now", maxPages, EditorKind::hyper);
  f.editor.selection = Selection::between({1, 5}, {1, 9});
  edit_CreateHyperField(f.editor, u"topic7");
  EXPECT_EQ(f.editor.readRow(1), helpLine);
  EXPECT_EQ(edit_GetLine(f.editor, 1), u"see Help now");
  FieldSplit split(helpLine);
  // Visible column 10 is the "n" of "now". Before it the raw row also holds three markers and the
  // six units of "topic7", so it stands at raw column 10 + 9 = 19.
  EXPECT_EQ(field_VisibleToRaw(split, 10), 19);
  EXPECT_EQ(field_RawToVisible(split, 19), 10);
  EXPECT_EQ(field_RawToVisible(split, 12), 9); // inside the hidden text
  // These columns are visible ones: 5 is the field's front edge (2), 6 lies inside it (1), and 9,
  // just behind "Help", is outside (0).
  EXPECT_EQ(field_At(split, 5, true), 2);
  EXPECT_EQ(field_At(split, 6, true), 1);
  EXPECT_EQ(field_At(split, 9, true), 0);
  auto texts = field_Texts(helpLine, 6);
  ASSERT_TRUE(texts);
  EXPECT_EQ(texts->first, u"Help");
  EXPECT_EQ(texts->second, u"topic7");
  // Over an existing hyperfield nothing changes.
  f.editor.selection = Selection::between({1, 3}, {1, 7});
  edit_CreateHyperField(f.editor, u"x");
  EXPECT_EQ(f.editor.readRow(1), helpLine);
  // One undo takes back the first creation, so the refused second call left no undo step of its
  // own.
  edit_Undo(f.editor);
  EXPECT_EQ(f.editor.readRow(1), u"see Help now");
}

TEST(Hyperfields, VisibleColumnsAndPositionsSkipMarkersAndHiddenText) {
  // The literal is split because a hex escape takes in all hex digits after it: "\x0bab" would be
  // read as one unit.
  std::u16string row = u"x\x0b"
                       "ab\x0e"
                       "123456\x0fy";
  EXPECT_EQ(line_VisibleLength(row, true), 4);
  EXPECT_EQ(line_DisplayColumn(row, 4, 4, true), 4);
  test::EditorFixture f(row, maxPages, EditorKind::hyper);
  // "y" is visible column 4 but raw unit 13, and the position counts raw units.
  EXPECT_EQ(line_PositionOf(f.editor, 1, 4), 13);
}

TEST(Hyperfields, SequenceCheck) {
  // In turn: a separator with no field open, a field opened inside another, an end with no
  // separator, a line end inside a field, and a field left open at the end of the text.
  for (std::u16string_view bad : {u"\x0e", u"\x0b\x0b", u"\x0b\x0f",
                                  u"\x0b"
                                  "a\n\x0e\x0f",
                                  u"\x0b"
                                  "a\x0e"}) {
    try {
      field_CheckSequence(bad);
      ADD_FAILURE() << "accepted";
    } catch (const EditorError& e) {
      EXPECT_EQ(e.code(), 6901);
      EXPECT_EQ(e.text(), u"wrong sequence of hyperfields");
    }
  }
  // A field with both texts empty is accepted as long as its three markers stand in order.
  EXPECT_NO_THROW(field_CheckSequence(u"a\x0b"
                                      "b\x0e"
                                      "c\x0f\n\x0b\x0e\x0f"));
}

TEST(Hyperfields, DeletingAVisibleRangeTakesFieldsWhole) {
  std::u16string line = helpLine;
  std::u16string removed;
  // Here the last column is included: 5 to 8 is exactly "Help". The removed text is the raw form,
  // with markers and hidden text.
  EXPECT_TRUE(field_DeleteVisibleRange(line, 5, 8, &removed));
  EXPECT_EQ(line, u"see  now");
  EXPECT_EQ(removed, u"\x0bHelp\x0etopic7\x0f");
  line = helpLine;
  // A range that cuts through a field is refused and the line stays as it was.
  EXPECT_FALSE(field_DeleteVisibleRange(line, 6, 8));
  EXPECT_FALSE(field_DeleteVisibleRange(line, 5, 7));
  EXPECT_EQ(line, helpLine);
  // True means that the range was not refused, not that something was deleted.
  EXPECT_TRUE(field_DeleteVisibleRange(line, 40, 50));
  EXPECT_EQ(line, helpLine);
  // Column 0 lies before the line: nothing there to delete, on a line with text or an empty one.
  EXPECT_TRUE(field_DeleteVisibleRange(line, 0, 0));
  EXPECT_EQ(line, helpLine);
  std::u16string empty;
  EXPECT_TRUE(field_DeleteVisibleRange(empty, 0, 0));
  EXPECT_EQ(empty, u"");
  // Unwrapping keeps the visible text and drops the markers and the hidden text. The second call
  // finds no field and returns false.
  EXPECT_TRUE(field_Unwrap(line, 6));
  EXPECT_EQ(line, u"see Help now");
  EXPECT_FALSE(field_Unwrap(line, 6));
}

} // namespace
} // namespace cvx::edit
