// The editing primitives of the plain store and the undo records they push.
#include "cvxedit/core/editCommands.h"

#include "cvxedit/core/editorError.h"
#include "cvxedit/core/undoReplay.h"
#include "editorFixture.h"

#include <gtest/gtest.h>

namespace cvx::edit {
namespace {

using test::EditorFixture;

// The row "xyz" is split before "z": the first inserted line ends row 1, and the second goes in
// front of "z" on row 2. The selection runs from the old caret to the end of the insertion, where
// the caret is left.
TEST(InsertText, LinesGoInAtTheCaretAndAreSelected) {
  EditorFixture f(u"xyz");
  f.editor.placeCaret(1, 3);
  cmd_InsertText(f.editor, true, false, u"ab\r\ncd");
  EXPECT_EQ(f.text(), u"xyab\ncdz");
  EXPECT_EQ(f.editor.selection, Selection::between({1, 3}, {2, 3}));
  EXPECT_EQ(f.editor.caret(), (Place{2, 3}));
  const UndoRecord* r = f.editor.undo.current();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->kind, undoInsertText);
  // The record keeps the inserted text with its original CR LF, although the store joins its rows
  // with a single line feed here.
  EXPECT_EQ(r->text3, u"ab\r\ncd");
}

// A carriage return breaks the row, and a line feed right after it belongs to the same break. A
// line feed alone is just another control unit and turns into a blank, as do 0x7f and 0x9f; the
// tab is kept.
TEST(InsertText, ControlUnitsBecomeBlanksAndOnlyCrLfBreaks) {
  struct Case {
    std::u16string inserted;
    std::u16string result;
  } cases[] = {
      {u"a\nb", u"a b"},
      {u"a\tb\x7f\x9f", u"a\tb  "},
      {u"a\r\n", u"a\n"},
      {u"a\rb", u"a\nb"}, // a lone carriage return breaks without eating the next unit
  };
  for (const Case& c : cases) {
    EditorFixture f;
    cmd_InsertText(f.editor, true, false, c.inserted);
    EXPECT_EQ(f.text(), c.result);
  }
}

// The selection is given from its end to its start, yet the text is taken in reading order and the
// caret lands at the earlier place. What remains of rows 1 and 3, "a" and "hi", becomes one row.
// Undo must restore the rows and the selection as well.
TEST(TakeSelection, CopiesAcrossRowsAndJoinsTheRest) {
  EditorFixture f(u"abc\ndef\nghi");
  f.editor.selection = Selection::between({3, 2}, {1, 2});
  auto taken = cmd_TakeSelection(f.editor, true, true, false, false);
  ASSERT_TRUE(taken);
  EXPECT_EQ(*taken, u"bc\r\ndef\r\ng");
  EXPECT_EQ(f.text(), u"ahi");
  EXPECT_EQ(f.editor.lineCount, 1);
  EXPECT_EQ(f.editor.caret(), (Place{1, 2}));
  EXPECT_FALSE(f.editor.selection.on);
  edit_Undo(f.editor);
  EXPECT_EQ(f.text(), u"abc\ndef\nghi");
  EXPECT_TRUE(f.editor.selection.active());
}

// Place (2, 3) lies after the last unit of the last row, so there is no next row to join; at (1,
// 1) there is no previous one. A record pushed in either case would give the user an undo step
// that does nothing.
TEST(DeleteAndBackspace, EdgesOfTheTextChangeNothingAndRecordNothing) {
  EditorFixture f(u"ab\ncd");
  f.editor.placeCaret(2, 3);
  cmd_DeleteChar(f.editor, true);
  f.editor.placeCaret(1, 1);
  cmd_Backspace(f.editor, true);
  EXPECT_EQ(f.text(), u"ab\ncd");
  EXPECT_EQ(f.editor.undo.undoCount(), 0);
}

// In overwrite mode Enter moves to the start of the next row and splits nothing, so a caret record
// is enough. At the end of the last row there is nowhere to go: an empty row is added, which
// changes the text and needs an insert record.
TEST(Enter, OverwriteModeOnlyMovesInsideTheText) {
  EditorFixture f(u"ab\ncd");
  f.editor.placeCaret(1, 2);
  cmd_Enter(f.editor, false, false, true);
  EXPECT_EQ(f.text(), u"ab\ncd");
  EXPECT_EQ(f.editor.caret(), (Place{2, 1}));
  EXPECT_EQ(f.editor.undo.current()->kind, undoCaret);
  f.editor.placeCaret(2, 3);
  cmd_Enter(f.editor, false, false, true);
  EXPECT_EQ(f.text(), u"ab\ncd\n");
  EXPECT_EQ(f.editor.undo.current()->kind, undoInsertChar);
}

// Splitting before "y" copies the two leading blanks to the new row. Undo has to take out those
// blanks together with the break, or they would remain inside "  xy". Redo repeats only the split,
// so its result differs from that of the first Enter.
TEST(Enter, UndoRemovesTheIndentationAndRedoSplitsWithout) {
  EditorFixture f(u"  xy");
  f.editor.placeCaret(1, 4);
  cmd_Enter(f.editor, true, true, true);
  EXPECT_EQ(f.text(), u"  x\n  y");
  edit_Undo(f.editor);
  EXPECT_EQ(f.text(), u"  xy");
  EXPECT_EQ(f.editor.caret(), (Place{1, 4}));
  edit_Redo(f.editor);
  EXPECT_EQ(f.text(), u"  x\ny");
}

// The end column is exclusive: row 1 changes from column 2 on, row 2 as a whole, and row 3 only in
// its first unit, which leaves "hi" in lower case.
TEST(ChangeCase, ThreeRowsAndUndoOfTheRecord) {
  EditorFixture f(u"abc\ndef\nghi");
  f.editor.selection = Selection::between({1, 2}, {3, 2});
  cmd_ChangeCase(f.editor, CaseChange::upper, true);
  EXPECT_EQ(f.text(), u"aBC\nDEF\nGhi");
  EXPECT_EQ(f.editor.undo.current()->kind, undoUpperCase);
  edit_Undo(f.editor);
  EXPECT_EQ(f.text(), u"abc\ndef\nghi");
  edit_Redo(f.editor);
  EXPECT_EQ(f.text(), u"aBC\nDEF\nGhi");
}

// Reversing is its own inverse, so running it a second time restores mixed case: "aBc" becomes
// "AbC" and then "aBc" again.
TEST(ChangeCase, ReverseRecordsItsOwnKindAndUndoReversesAgain) {
  EditorFixture f(u"aBc");
  f.editor.selection = Selection::between({1, 1}, {1, 4});
  edit_ReverseCase(f.editor);
  EXPECT_EQ(f.text(), u"AbC");
  edit_Undo(f.editor);
  EXPECT_EQ(f.text(), u"aBc");
  // Without a selection the case commands change nothing and push no record.
  EditorFixture none(u"abc");
  edit_UpperCase(none.editor);
  EXPECT_EQ(none.text(), u"abc");
  EXPECT_EQ(none.editor.undo.undoCount(), 0);
}

// Removing the last row also removes the break before it, and the caret moves up to the new last
// row. Undo must then add the row after "b", whereas for the middle row it has to put it back in
// front of "c"; both cases are checked.
TEST(DeleteLine, LastRowAndUndoRestoreIt) {
  EditorFixture f(u"a\nb\nc");
  f.editor.placeCaret(3, 1);
  cmd_DeleteLine(f.editor, true);
  EXPECT_EQ(f.text(), u"a\nb");
  EXPECT_EQ(f.editor.caret(), (Place{2, 1}));
  edit_Undo(f.editor);
  EXPECT_EQ(f.text(), u"a\nb\nc");
  f.editor.placeCaret(2, 1);
  cmd_DeleteLine(f.editor, true);
  edit_Undo(f.editor);
  EXPECT_EQ(f.text(), u"a\nb\nc");
}

// Each typed character takes one record, and the oldest records are lost once the ring is full. Of
// 600 characters 511 can be undone, which leaves the first 89 in the text.
TEST(Undo, OnlyTheLast511TypedCharactersCanBeUndone) {
  EditorFixture f;
  for (int k = 0; k < 600; ++k) edit_Char(f.editor, u'x');
  int undone = 0;
  // The loop has no condition of its own. It ends when edit_Undo finds no record left and throws
  // 6904; a different code is reported but ends it as well.
  for (;; ++undone) {
    try {
      edit_Undo(f.editor);
    } catch (const EditorError& e) {
      EXPECT_EQ(e.code(), 6904);
      break;
    }
  }
  EXPECT_EQ(undone, 511);
  EXPECT_EQ(f.text(), std::u16string(89, u'x'));
}

// After the undo one record waits to be redone. Typing "c" starts a new branch and drops that
// record; replaying it later would bring "b" into a text it was not made for.
TEST(Undo, TypingAfterAnUndoDropsTheRedoRecords) {
  EditorFixture f;
  edit_Char(f.editor, u'a');
  edit_Char(f.editor, u'b');
  edit_Undo(f.editor);
  int u = 0, r = 0;
  edit_PossibleUnDoReDo(f.editor, u, r);
  EXPECT_EQ(r, 1);
  edit_Char(f.editor, u'c');
  edit_PossibleUnDoReDo(f.editor, u, r);
  EXPECT_EQ(r, 0);
  EXPECT_THROW(edit_Redo(f.editor), EditorError);
  EXPECT_EQ(f.text(), u"ac");
}

// With the caret after the last unit, overwriting has nothing to replace and makes the row longer.
// The undo step has no old unit to put back and must remove the new one instead.
TEST(Undo, OverwriteThatExtendedTheRowIsUndoneByRemovingTheUnit) {
  EditorFixture f(u"ab");
  f.editor.insertMode = 0;
  f.editor.placeCaret(1, 3);
  edit_Char(f.editor, u'c');
  EXPECT_EQ(f.text(), u"abc");
  edit_Undo(f.editor);
  EXPECT_EQ(f.text(), u"ab");
  edit_Redo(f.editor);
  EXPECT_EQ(f.text(), u"abc");
}

// Modified is judged by the distance from the saved state in the undo ring, and caret records do
// not count. Here the ring holds a move, "x" with the saved state after it, another move, and "z".
TEST(Undo, ModifiedFollowsTheSavedStateOverCaretRecords) {
  EditorFixture f(u"abc");
  edit_Right(f.editor);
  EXPECT_EQ(edit_IsModified(f.editor), 0);
  edit_Char(f.editor, u'x');
  EXPECT_EQ(edit_IsModified(f.editor), 1);
  edit_ClearModified(f.editor);
  edit_Right(f.editor);
  edit_Char(f.editor, u'z');
  edit_Undo(f.editor); // back over the caret record to the saved state
  EXPECT_EQ(edit_IsModified(f.editor), 0);
  edit_Redo(f.editor);
  EXPECT_EQ(edit_IsModified(f.editor), 1);
  edit_Undo(f.editor);
  edit_Undo(f.editor); // the caret move only
  EXPECT_EQ(edit_IsModified(f.editor), 0);
  // This takes back "x" itself, so the text now lies before the saved state and counts as
  // modified, although nothing new was typed. Redoing "x" clears that again.
  edit_Undo(f.editor);
  EXPECT_EQ(edit_IsModified(f.editor), 1);
  edit_Redo(f.editor);
  EXPECT_EQ(edit_IsModified(f.editor), 0);
  edit_Redo(f.editor);
  EXPECT_EQ(edit_IsModified(f.editor), 0);
  edit_Undo(f.editor);
  edit_Undo(f.editor);
  // The saved text contained "x", and its record is gone after this. No undo or redo can reach
  // that state now, so the editor stays modified even when "y" is taken back.
  edit_Char(f.editor, u'y'); // drops the saved state with the redo records
  edit_Undo(f.editor);
  EXPECT_EQ(edit_IsModified(f.editor), 1);
  EXPECT_EQ(f.text(), u"abc");
}

// The record for "x" would no longer fit if appending removed rows from the top, so the whole ring
// is emptied and undo throws.
TEST(AppendStr, ClearsTheUndoRingSoNoLaterUndoEditsTheWrongRows) {
  EditorFixture f(u"a\nb\nc");
  f.editor.placeCaret(1, 2);
  edit_Char(f.editor, u'x');
  edit_AppendStr(f.editor, u"\nd\ne", 2);
  // The limit of 2 gives way to the window: when at least five rows are visible, all five stay.
  // The text compared below is the one for that case.
  EXPECT_EQ(f.editor.lineCount, f.editor.visibleRows < 5 ? 2 : 5);
  EXPECT_THROW(edit_Undo(f.editor), EditorError);
  EXPECT_EQ(f.text(), u"ax\nb\nc\nd\ne");
}

// The appended "z" has no leading break, so it continues row 150 and adds no row. Cutting to 100
// then removes the top 50, and the row "az" becomes row 100.
TEST(AppendStr, KeepsAtMostMaxRowsRemovingFromTheTop) {
  std::u16string text;
  for (int k = 1; k <= 150; ++k) text += (k > 1 ? u"\n" : u"") + std::u16string(1, u'a');
  EditorFixture f(text);
  edit_AppendStr(f.editor, u"z", 100);
  EXPECT_EQ(f.editor.lineCount, 100);
  EXPECT_EQ(edit_GetLine(f.editor, 100), u"az");
}

// The refusal comes before any other check: the case commands throw even though nothing is
// selected, where a writable editor would silently do nothing. Pasting at a position reports the
// name edit_PasteStr. One editor serves all cases, so the text check at the end covers every
// command.
TEST(ReadOnly, EveryEditingExportRefusesWithItsName) {
  EditorFixture f(u"abc");
  edit_SetReadOnly(f.editor, 1);
  struct Case {
    void (*run)(Editor&);
    const char16_t* text;
  } cases[] = {
      {edit_Enter, u"edit_Enter: Editor is read-only"},
      {edit_Del, u"edit_Del: Editor is read-only"},
      {edit_Backspace, u"edit_Backspace: Editor is read-only"},
      {edit_DelLeftWord, u"edit_DelLeftWord: Editor is read-only"},
      {edit_DelRightWord, u"edit_DelRightWord: Editor is read-only"},
      {edit_DelToStartOfLine, u"edit_DelToStartOfLine: Editor is read-only"},
      {edit_DelToEndOfLine, u"edit_DelToEndOfLine: Editor is read-only"},
      {edit_DeleteLine, u"edit_DeleteLine: Editor is read-only"},
      {edit_UpperCase, u"edit_UpperCase: Editor is read-only"},
      {edit_LowerCase, u"edit_LowerCase: Editor is read-only"},
      {edit_ReverseCase, u"edit_ReverseCase: Editor is read-only"},
      {[](Editor& e) { edit_Char(e, u'x'); }, u"edit_Char: Editor is read-only"},
      {[](Editor& e) { edit_PasteStrAt(e, 1, u"x"); }, u"edit_PasteStr: Editor is read-only"},
  };
  for (const Case& c : cases) {
    try {
      c.run(f.editor);
      ADD_FAILURE() << "no error";
    } catch (const EditorError& e) {
      EXPECT_EQ(e.code(), 6910);
      EXPECT_EQ(e.text(), c.text);
    }
  }
  EXPECT_EQ(f.text(), u"abc");
}

} // namespace
} // namespace cvx::edit
