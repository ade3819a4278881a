// The word-wrap store: row layout, the editing commands and their undo and redo, with fixed
// metrics (8 pixels a unit) and a wrap width of 10 units.
#include "cvxedit/core/editCommands.h"
#include "cvxedit/core/hyperfields.h"
#include "cvxedit/core/search.h"
#include "cvxedit/core/undoReplay.h"
#include "cvxedit/core/wrapLayout.h"
#include "editorFixture.h"

#include <functional>
#include <gtest/gtest.h>

namespace cvx::edit {
namespace {

struct WrapFixture : test::EditorFixture {
  explicit WrapFixture(std::u16string_view text, EditorKind kind = EditorKind::wrap)
      : EditorFixture(u"", maxPages, kind) {
    editor.wrapWidth = 10 * 8 + editor.textLeft;
    editor.load(text);
  }
  // The rows, "|" after a soft break and "/" after a hard end.
  std::u16string rows() {
    std::u16string out;
    for (int row = 1; row <= editor.lineCount; ++row) {
      out += editor.readRow(row);
      out += wrap_IsSoft(editor, row) ? u"|" : u"/";
    }
    return out;
  }
  void caretAt(int row, int column) { editor.placeCaret(row, column); }
};

TEST(WrapLayout, RowsBreakAfterBlanksOnly) {
  struct Case {
    const char16_t* text;
    const char16_t* rows;
  } cases[] = {
      {u"abc def ghi jkl", u"abc def |ghi jkl/"},
      {u"abcdefghij xy", u"abcdefghij |xy/"},      // the blanks at a break stay on the upper row
      {u"abcdefghijklmnop", u"abcdefghijklmnop/"}, // a word wider than the width keeps one row
      {u"ab   cd", u"ab   cd/"},
      {u"a\nbb cc dd ee ff", u"a/bb cc dd |ee ff/"},
      {u"", u"/"},
      {u"abcdefgh \tx", u"abcdefgh \t|x/"}, // a tab takes the columns up to its stop
  };
  for (const Case& c : cases) {
    WrapFixture f(c.text);
    EXPECT_EQ(f.rows(), c.rows) << std::string(c.text, c.text + 3);
    EXPECT_EQ(f.text(), c.text); // a soft break is no line end
  }
}

TEST(WrapLayout, SetWrapKeepsTheCaretPositionAndFailsWithoutTheStore) {
  WrapFixture f(u"abc def ghi jkl");
  f.editor.clientWidth = 200;
  f.caretAt(2, 2); // before "h"
  EXPECT_TRUE(edit_SetWrap(f.editor, 0));
  EXPECT_EQ(f.rows(), u"abc def ghi jkl/");
  EXPECT_EQ(f.editor.caret(), (Place{1, 10}));
  f.editor.clientWidth = 10 * 8 + f.editor.textLeft + 16;
  EXPECT_TRUE(edit_SetWrap(f.editor, 1));
  EXPECT_EQ(f.rows(), u"abc def |ghi jkl/");
  EXPECT_EQ(f.editor.caret(), (Place{2, 2}));
  test::EditorFixture plain(u"abc");
  EXPECT_FALSE(edit_SetWrap(plain.editor, 1));
}

// Each command on a wrapped text: the rows after it, after an undo (the rows before) and after
// a redo (the rows after it again).
TEST(WrapCommands, EditUndoAndRedo) {
  struct Case {
    const char* name;
    const char16_t* text;
    Place caret;
    std::function<void(Editor&)> command;
    const char16_t* rows;
    Place caretAfter;                   // a place just after a row's last unit stays at that row's end
    const char16_t* redoRows = nullptr; // when a redo gives other rows (a split without indentation)
  } cases[] = {
      {"delete at a soft end takes the next row's first unit",
       u"abc def ghi jkl",
       {1, 9},
       [](Editor& e) { cmd_DeleteChar(e, true); },
       u"abc def |hi jkl/",
       {1, 9}},
      {"backspace in column 1 of a continuation row",
       u"abc def ghi jkl",
       {2, 1},
       [](Editor& e) { cmd_Backspace(e, true); },
       u"abc |defghi |jkl/",
       {2, 4}},
      {"enter at a soft end makes it hard",
       u"abc def ghi jkl",
       {1, 9},
       [](Editor& e) { cmd_Enter(e, true, true, true); },
       u"abc def /ghi jkl/",
       {2, 1}},
      {"deleting a middle row closes the gap",
       u"aaa bbb ccc ddd eee fff",
       {2, 1},
       [](Editor& e) { cmd_DeleteLine(e, true); },
       u"aaa bbb |eee fff/",
       {2, 1}},
      {"deleting the last row of a line",
       u"aaa bbb ccc ddd\nx",
       {2, 1},
       [](Editor& e) { cmd_DeleteLine(e, true); },
       u"aaa bbb /x/",
       {1, 9}},
      {"deleting a whole line",
       u"ab\ncd\nef",
       {2, 1},
       [](Editor& e) { cmd_DeleteLine(e, true); },
       u"ab/ef/",
       {2, 1}},
      {"typing re-lays the line",
       u"abc def ghi",
       {1, 4},
       [](Editor& e) { cmd_TypeChar(e, u'x', true, true); },
       u"abcx def |ghi/",
       {1, 5}},
      {"overwriting",
       u"abc def ghi",
       {1, 2},
       [](Editor& e) { cmd_TypeChar(e, u'X', false, true); },
       u"aXc def |ghi/",
       {1, 3}},
      {"forward delete joins the next line",
       u"abc\ndef ghi jkl",
       {1, 4},
       [](Editor& e) { cmd_DeleteChar(e, true); },
       u"abcdef |ghi jkl/",
       {1, 4}},
      {"backspace joins the line above",
       u"abc def\nghi jkl",
       {2, 1},
       [](Editor& e) { cmd_Backspace(e, true); },
       u"abc |defghi |jkl/",
       {2, 4}},
      {"enter with indentation",
       u"  ab cd",
       {1, 6},
       [](Editor& e) { cmd_Enter(e, true, true, true); },
       u"  ab /  cd/",
       {2, 3},
       u"  ab /cd/"},
      {"word deletion",
       u"abc def ghi jkl",
       {2, 1},
       [](Editor& e) { cmd_DeleteWord(e, true); },
       u"abc def |jkl/",
       {1, 9}},
      {"deletion to the row's start",
       u"abc def ghi jkl",
       {2, 3},
       [](Editor& e) { cmd_DeleteToLineEdge(e, true); },
       u"abc def i |jkl/",
       {1, 9}},
      {"inserting lines",
       u"abc def",
       {1, 5},
       [](Editor& e) { cmd_InsertText(e, true, false, u"xx yy zz\r\nq"); },
       u"abc xx yy |zz/qdef/",
       {3, 2}},
      {"upper case",
       u"abc def ghi",
       {1, 1},
       [](Editor& e) {
         e.selection = Selection::between({1, 1}, {2, 4});
         cmd_ChangeCase(e, CaseChange::upper, true);
       },
       u"ABC DEF |GHI/",
       {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WrapFixture f(c.text);
    std::u16string before = f.rows();
    f.caretAt(c.caret.row, c.caret.column);
    c.command(f.editor);
    EXPECT_EQ(f.rows(), c.rows);
    EXPECT_EQ(f.editor.caret(), c.caretAfter);
    EXPECT_EQ(f.editor.modified, 1);
    edit_Undo(f.editor);
    EXPECT_EQ(f.rows(), before);
    edit_Redo(f.editor);
    EXPECT_EQ(f.rows(), c.redoRows ? c.redoRows : c.rows);
  }
}

TEST(WrapCommands, ReverseCaseUndoesAndRedoes) {
  WrapFixture f(u"abc DEF ghi");
  f.editor.selection = Selection::between({1, 1}, {2, 2});
  edit_ReverseCase(f.editor);
  EXPECT_EQ(f.rows(), u"ABC def |Ghi/");
  edit_Undo(f.editor);
  EXPECT_EQ(f.rows(), u"abc DEF |ghi/");
  edit_Redo(f.editor);
  EXPECT_EQ(f.rows(), u"ABC def |Ghi/");
}

TEST(WrapSearch, MatchesRunOverSoftBreaksAndChangeAllReLaysLines) {
  WrapFixture f(u"abc def ghi");
  edit_SetSearchOptions4(f.module, 0, 1, 1, 1);
  EXPECT_EQ(edit_SearchStr(f.editor, u"def g"), 1); // a soft break is no line feed
  EXPECT_EQ(f.editor.selection, Selection::between({1, 5}, {2, 2}));

  for (int forward : {1, 0}) { // the plain search sees the logical line too
    edit_SetSearchOptions4(f.module, 0, 1, forward, 0);
    EXPECT_EQ(edit_SearchStr(f.editor, u"def g"), 1);
    EXPECT_EQ(f.editor.selection, Selection::between({1, 5}, {2, 2}));
  }
  // In the selected text too: a match over the soft break inside the selection is found, one
  // beyond its end (or before its start going backward) is not.
  f.module.search.selectedText = 1;
  struct Row {
    Selection selection;
    int forward;
    int found;
  } selectedRows[] = {
      {Selection::between({1, 1}, {2, 4}), 1, 1},
      {Selection::between({1, 1}, {2, 4}), 0, 1},
      {Selection::between({1, 1}, {1, 5}), 1, 0},
      {Selection::between({2, 1}, {2, 4}), 0, 0},
  };
  for (const Row& row : selectedRows) {
    edit_SetSearchOptions4(f.module, 0, 1, row.forward, 0);
    f.editor.selection = row.selection;
    EXPECT_EQ(edit_SearchStr(f.editor, u"def g"), row.found);
    if (row.found) {
      EXPECT_EQ(f.editor.selection, Selection::between({1, 5}, {2, 2}));
    }
  }
  f.module.search.selectedText = 0;
  edit_SetSearchOptions4(f.module, 0, 1, 1, 0);
  EXPECT_EQ(edit_SearchStr(f.editor, u"ghi"), 1);
  EXPECT_EQ(f.editor.selection, Selection::between({2, 1}, {2, 4})); // at the start of its row
  std::u16string before = f.rows();
  EXPECT_EQ(srch_ReplaceAll(f.editor, u"def g", u"X"), 1);
  EXPECT_EQ(f.rows(), u"abc Xhi/");
  edit_Undo(f.editor);
  EXPECT_EQ(f.rows(), before);

  WrapFixture g(u"aa bb aa bb aa\nbb aa");
  std::u16string rows = g.rows();
  edit_SetSearchOptions4(g.module, 0, 1, 1, 0);
  EXPECT_EQ(srch_ReplaceAll(g.editor, u"aa", u"xxxx"), 4);
  EXPECT_EQ(g.text(), u"xxxx bb xxxx bb xxxx\nbb xxxx");
  EXPECT_EQ(g.rows(), u"xxxx bb |xxxx bb |xxxx/bb xxxx/");
  edit_Undo(g.editor);
  EXPECT_EQ(g.rows(), rows);
  edit_Redo(g.editor);
  EXPECT_EQ(g.text(), u"xxxx bb xxxx bb xxxx\nbb xxxx");

  WrapFixture h(u"a Help a", EditorKind::hyper);
  h.editor.selection = Selection::between({1, 3}, {1, 7});
  edit_CreateHyperField(h.editor, u"a");
  h.editor.selection = {};
  edit_SetSearchOptions4(h.module, 0, 1, 1, 0);
  EXPECT_EQ(srch_ReplaceAll(h.editor, u"a", u"b"), 2); // the hidden "a" and the field stay
  EXPECT_EQ(field_VisibleText(edit_GetText(h.editor)), u"b Help b");
  EXPECT_NE(edit_GetText(h.editor).find(u"\u000ea\u000f"), std::u16string::npos);
}

TEST(WrapCommands, NothingHappensAtTheEndOrInsideAHyperfield) {
  WrapFixture f(u"abc def ghi");
  f.caretAt(2, 4);
  cmd_DeleteChar(f.editor, true);
  EXPECT_EQ(f.rows(), u"abc def |ghi/");
  EXPECT_EQ(f.editor.undo.undoCount(), 0);

  WrapFixture h(u"see Help now", EditorKind::hyper);
  h.editor.selection = Selection::between({1, 5}, {1, 9});
  edit_CreateHyperField(h.editor, u"topic7");
  std::u16string rows = h.rows();
  h.editor.selection = {};
  for (bool insert : {true, false}) {
    h.caretAt(1, 6); // inside "Help"
    cmd_TypeChar(h.editor, u'x', insert, true);
    EXPECT_EQ(h.rows(), rows);
  }
  h.caretAt(1, 4);
  cmd_TypeChar(h.editor, u'x', true, true); // before the field
  EXPECT_EQ(h.rows().substr(0, 4), u"seex");
  EXPECT_EQ(field_VisibleText(edit_GetText(h.editor)), u"seex Help now");
}

} // namespace
} // namespace cvx::edit
