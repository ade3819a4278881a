// The dialogs' buttons: go-to notes and moves, Find, the two presses of Replace, Find Next,
// Change All and the option controls.
#include "cvxedit/core/searchDialogs.h"

#include "editorFixture.h"

#include <gtest/gtest.h>

namespace cvx::edit {
namespace {

using test::EditorFixture;

// Presses the dialogs' buttons by calling their functions on a fixture editor, then checks the
// returned outcome and what happened to the caret, selection and text. An outcome carries a note
// when the entry is refused or nothing is found, and asks to close when the dialog is done.
// Patterns, replacements, go-to entries and options live in the module and outlast a press, so the
// order of calls within a test matters.
TEST(GotoDialogs, NotesAndMoves) {
  EditorFixture f(u"abc\ndef\nghi");
  struct Case {
    bool line;
    const char16_t* text;
    const char16_t* note; // nullptr: the dialog closes
    Place caret;
  } cases[] = {
      {true, u"", u"Line number is not specified", {}},
      {true, u"12a", u"Cannot go to specified Line number", {}},
      {true, u"0", u"Cannot go to specified Line number", {}},
      {true, u"4", u"Cannot go to specified Line number", {}},
      {true, u"99999999999", u"Cannot go to specified Line number", {}},
      {true, u"2", nullptr, {2, 1}},
      {false, u"", u"Position is not specified", {}},
      {false, u"x5", u"Cannot go to specified Position", {}},
      {false, u"13", u"Cannot go to specified Position", {}},
      {false, u"6", nullptr, {2, 2}},
      {false, u"12", nullptr, {3, 4}}, // the end of the text
  };
  // Positions count a line feed as one unit: "abc" and its line feed take 1 to 4, so 5 is {2, 1}
  // and 6 is {2, 2}. The text has 11 units, which makes 12 the place after the last one and 13 the
  // first refused.
  for (const Case& c : cases) {
    DialogOutcome o = c.line ? sdlg_GotoLine(f.editor, c.text) : sdlg_GotoPosition(f.editor, c.text);
    if (c.note) {
      EXPECT_EQ(o.note, c.note) << std::string(c.text, c.text + (c.text[0] ? 1 : 0));
      EXPECT_FALSE(o.close);
    } else {
      EXPECT_FALSE(o.note);
      EXPECT_TRUE(o.close);
      EXPECT_EQ(f.editor.caret(), c.caret);
    }
  }
  // Lines and positions have separate histories, each with its latest entry as the current one.
  EXPECT_EQ(*f.module.gotoHistories.lines.current(), u"2");
  EXPECT_EQ(*f.module.gotoHistories.positions.current(), u"12");
}

TEST(FindDialog, NotFoundKeepsThePatternAndFoundCloses) {
  EditorFixture f(u"one two");
  EXPECT_EQ(sdlg_Find(f.editor, u"").note, u"No search string specified");
  DialogOutcome o = sdlg_Find(f.editor, u"zzz");
  EXPECT_EQ(o.note, u"Search string not found: 'zzz'");
  EXPECT_EQ(*f.module.search.patterns.current(), u"zzz");
  EXPECT_TRUE(sdlg_Find(f.editor, u"two").close);
  // The end column is one past the match: "two" fills columns 5 to 7.
  EXPECT_EQ(f.editor.selection, Selection::between({1, 5}, {1, 8}));
}

TEST(ReplaceDialog, FirstPressFindsSecondReplacesFindNextAndChangeAll) {
  EditorFixture f(u"a1 a2 a3 a4");
  sdlg_ReplaceOpened(f.module);
  DialogOutcome o = sdlg_Replace(f.editor, controlOk, u"a", u"bb");
  EXPECT_FALSE(o.note);
  EXPECT_EQ(f.text(), u"a1 a2 a3 a4"); // only found and selected
  EXPECT_EQ(f.editor.selection, Selection::between({1, 1}, {1, 2}));
  sdlg_Replace(f.editor, controlOk, u"a", u"bb");
  EXPECT_EQ(f.text(), u"bb1 a2 a3 a4");
  // The replacement is one unit longer, so the next "a" has moved from column 4 to 5; the same
  // press that replaced also selects it.
  EXPECT_EQ(f.editor.selection, Selection::between({1, 5}, {1, 6}));
  sdlg_Replace(f.editor, controlFindNext, u"a", u"bb"); // moves on without replacing
  EXPECT_EQ(f.text(), u"bb1 a2 a3 a4");
  EXPECT_EQ(f.editor.selection, Selection::between({1, 8}, {1, 9}));
  // Only one replacement has been made so far; the three undo calls take it back in full and the
  // two redo calls bring it in full again.
  edit_Undo(f.editor);
  edit_Undo(f.editor);
  edit_Undo(f.editor);
  EXPECT_EQ(f.text(), u"a1 a2 a3 a4");
  edit_Redo(f.editor);
  edit_Redo(f.editor);
  EXPECT_EQ(f.text(), u"bb1 a2 a3 a4");

  // The whole text is searched, not just the part after the caret. "bb1" holds no "a", so three
  // changes remain, matching the 3 in the owner event.
  f.module.search.entireScope = 1;
  o = sdlg_Replace(f.editor, controlChangeAll, u"a", u"c");
  EXPECT_TRUE(o.close);
  EXPECT_EQ(o.ownerEvents, (std::vector<std::pair<int, int>>{{10006, 3}}));
  EXPECT_EQ(f.text(), u"bb1 c2 c3 c4");
  // The flag must not outlast the press that set it.
  EXPECT_EQ(f.module.replace.changeAll, 0);
  o = sdlg_Replace(f.editor, controlOk, u"zz", u"");
  EXPECT_EQ(o.note, u"Search string not found: 'zz'");
  // The failed search with an empty replacement leaves "c" as the current entry.
  EXPECT_EQ(*f.module.replace.replacements.current(), u"c");
}

TEST(SearchDialogs, OptionControls) {
  EditorModule m;
  sdlg_Option(m, controlCaseSensitive, false);
  sdlg_Option(m, controlWholeWords, false);
  sdlg_Option(m, controlRegularExpressions, false);
  sdlg_Option(m, controlBackward, false);
  EXPECT_EQ(m.search.options.caseSensitive, 1);
  EXPECT_EQ(m.search.options.wholeWords, 1);
  EXPECT_EQ(m.search.options.regularExpressions, 1);
  EXPECT_EQ(m.search.options.forward, 0);
  // The last argument is true for the Replace dialog. Pressed there, the control changes only
  // entireScope; pressed in Find, it changes the remembered choice as well.
  sdlg_Option(m, controlFromCursor, true); // the Replace dialog keeps Find's remembered choice
  EXPECT_EQ(m.search.entireScope, 0);
  EXPECT_EQ(m.search.entireScopeChoice, 1);
  sdlg_Option(m, controlFromCursor, false);
  EXPECT_EQ(m.search.entireScopeChoice, 0);
  // Selected text turns on both flags, so entireScope alone does not mean the whole text;
  // selectedText has to be looked at too, and Entire scope clears it.
  sdlg_Option(m, controlSelectedText, false);
  EXPECT_EQ(m.search.selectedText, 1);
  EXPECT_EQ(m.search.entireScope, 1);
  sdlg_Option(m, controlEntireScope, false);
  EXPECT_EQ(m.search.selectedText, 0);
  EXPECT_EQ(m.search.entireScopeChoice, 1);
}

} // namespace
} // namespace cvx::edit
