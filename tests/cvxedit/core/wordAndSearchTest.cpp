// Word boundaries, word steps, the word commands and plain search.
#include "cvxedit/core/search.h"
#include "cvxedit/core/wordSteps.h"
#include "editorFixture.h"

#include <gtest/gtest.h>

namespace cvx::edit {
namespace {

using test::EditorFixture;

// Runs the word commands and the searches on small texts and compares carets, selections, texts
// and results. Rows and columns count from 1, and the end column of a word or selection is one
// past its last character. Options, scope and history belong to the module and are set before a
// search; a match then moves the caret and the selection, and the continuing calls go on from
// there. Undo checks show that a command is taken back as one step.
TEST(WordAt, WordsOrdinaryCharactersAndBeyondTheEnd) {
  EditorFixture f;
  int s = 0, e = 0;
  for (int column = 1; column <= 6; ++column) {
    EXPECT_EQ(word_At(f.editor, u"abc_12 (x)", column, s, e), 1);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(e, 7);
  }
  // Column 8 holds "(", which is reported as kind 2 and not as a word.
  EXPECT_EQ(word_At(f.editor, u"abc_12 (x)", 8, s, e), 2);
  EXPECT_EQ(s, 8);
  EXPECT_EQ(e, 9);
  // The row has 10 units, so column 11 lies beyond it.
  EXPECT_EQ(word_At(f.editor, u"abc_12 (x)", 11, s, e), 0);
}

// Forward steps stop at word ends as well as starts: "alpha" ends at column 6 and "beta" starts at
// 8. Backward steps go to word starts, but from the first word of a row they stop at the end of
// the row above, here {1, 12}.
TEST(WordMoves, ForwardAndBackwardAcrossRows) {
  EditorFixture f(u"alpha  beta\n  gamma");
  struct Step {
    bool forward;
    Place expected;
  } steps[] = {
      {true, {1, 6}},   {true, {1, 8}},  {true, {1, 12}}, {true, {2, 3}},
      {false, {1, 12}}, {false, {1, 8}}, {false, {1, 1}},
  };
  // One editor runs through the whole table, so each expected place is also the start of the next
  // step.
  for (const Step& s : steps) {
    if (s.forward)
      edit_WordRight(f.editor);
    else
      edit_WordLeft(f.editor);
    EXPECT_EQ(f.editor.caret(), s.expected);
  }
}

// From column 2 of "foo  bar" the right deletion takes "oo" and both blanks, leaving "fbar". The
// left deletion from the end of "foo bar" takes "bar" and the blank before it.
TEST(WordDeletion, RightRemovesTheRestAndTheBlanksLeftStopsAtTheRowStart) {
  struct Case {
    std::u16string text;
    Place caret;
    bool right;
    std::u16string result;
  } cases[] = {
      {u"foo  bar", {1, 2}, true, u"fbar"},
      {u"a+-b", {1, 2}, true, u"a-b"},         // one character of an ordinary run
      {u"ab\ncd", {1, 3}, true, u"abcd"},      // at the row end: joins
      {u"ab \ncd", {1, 3}, true, u"ab\ncd"},   // only blanks up to the end: one forward delete
      {u"ab\n  cd", {2, 3}, false, u"ab\ncd"}, // only blanks before: to the row start
      {u"ab\ncd", {2, 1}, false, u"abcd"},     // at column 1: a backspace
      {u"foo bar", {1, 8}, false, u"foo"},
  };
  for (const Case& c : cases) {
    EditorFixture f(c.text);
    f.editor.placeCaret(c.caret.row, c.caret.column);
    if (c.right)
      edit_DelRightWord(f.editor);
    else
      edit_DelLeftWord(f.editor);
    EXPECT_EQ(f.text(), c.result);
    // One undo must bring back everything, also where the command joined two rows.
    edit_Undo(f.editor);
    EXPECT_EQ(f.text(), c.text);
  }
}

// The options stand in the order whole words, case, direction, regular expression. In the row with
// "+x", the match at column 2 is refused because "b" follows it; the one at 7 is followed by a
// blank and counts, although an "a" stands before it.
TEST(Search, CaseWholeWordsAndDirection) {
  struct Case {
    std::u16string text;
    std::u16string pattern;
    SearchOptions options;
    int found;
    Selection selection;
  } cases[] = {
      {u"xx aBC", u"Abc", {0, 0, 1, 0}, 1, Selection::between({1, 4}, {1, 7})},
      {u"xx aBC", u"Abc", {0, 1, 1, 0}, 0, {}},
      {u"concatenate cats", u"cat", {1, 0, 1, 0}, 0, {}},
      {u"a+xb a+x b", u"+x", {1, 0, 1, 0}, 1, Selection::between({1, 7}, {1, 9})},
      {u"ab\nab", u"ab", {0, 0, 0, 0}, 1, Selection::between({2, 1}, {2, 3})},
  };
  for (const Case& c : cases) {
    EditorFixture f(c.text);
    edit_SetSearchOptions4(f.module, c.options.wholeWords, c.options.caseSensitive, c.options.forward, 0);
    EXPECT_EQ(edit_SearchStr(f.editor, c.pattern), c.found);
    if (c.found) {
      EXPECT_EQ(f.editor.selection, c.selection);
      // The caret ends on the far side of the match in the search direction, so a continued search
      // does not find the same match again.
      Place caret = c.options.forward ? c.selection.end() : c.selection.anchor();
      EXPECT_EQ(f.editor.caret(), caret);
    }
  }
}

TEST(Search, BackwardFromTheCaretFindsOnlyMatchesEndingBeforeIt) {
  // The plain and the regular-expression search have to agree on each result below.
  for (int regExp : {0, 1}) {
    SCOPED_TRACE(regExp);
    EditorFixture f(u"abab\nab");
    // With the entire scope off, the search begins at the caret.
    f.module.search.entireScope = 0;
    edit_SetSearchOptions4(f.module, 0, 0, 0, regExp);
    // The nearer "ab" covers columns 3 and 4 and ends at 5, past the caret, so the one at column 1
    // is found.
    f.editor.placeCaret(1, 4); // after "aba"
    EXPECT_EQ(edit_SearchStr(f.editor, u"ab"), 1);
    EXPECT_EQ(f.editor.selection, Selection::between({1, 1}, {1, 3}));
    f.editor.placeCaret(2, 3); // after the second row's "ab": found, then the one before it
    EXPECT_EQ(edit_SearchStr(f.editor, u"ab"), 1);
    EXPECT_EQ(f.editor.selection, Selection::between({2, 1}, {2, 3}));
    EXPECT_EQ(srch_From(f.editor, u"ab", true), 3);
    EXPECT_EQ(f.editor.selection, Selection::between({1, 3}, {1, 5}));
    // Forward steps go on after each match and never wrap around.
    edit_SetSearchOptions4(f.module, 0, 0, 1, regExp);
    // The "ab" at column 1 starts before the caret and is passed over.
    f.editor.placeCaret(1, 2);
    EXPECT_EQ(edit_SearchStr(f.editor, u"ab"), 1);
    EXPECT_EQ(f.editor.selection, Selection::between({1, 3}, {1, 5}));
    EXPECT_EQ(srch_From(f.editor, u"ab", true), 1);
    EXPECT_EQ(f.editor.selection, Selection::between({2, 1}, {2, 3}));
    EXPECT_EQ(srch_From(f.editor, u"ab", true), 0);
  }
}

// A match may touch the selection's limits but not cross them: going backward, "a3" ends exactly
// at column 9 and is accepted.
TEST(Search, SelectedTextBoundsTheRegularExpressionSearch) {
  EditorFixture f(u"a1 a2 a3 a4");
  f.module.search.selectedText = 1;
  f.editor.selection = Selection::between({1, 4}, {1, 9}); // "a2 a3"
  for (int forward : {1, 0}) {
    edit_SetSearchOptions4(f.module, 0, 1, forward, 1);
    EXPECT_EQ(edit_SearchStr(f.editor, u"a[0-9]"), 1);
    EXPECT_EQ(f.editor.selection,
              forward ? Selection::between({1, 4}, {1, 6}) : Selection::between({1, 7}, {1, 9}));
    // A match replaces the selection, so the bounds have to be set again before the other
    // direction is tried.
    f.editor.selection = Selection::between({1, 4}, {1, 9});
  }
  f.editor.selection = Selection::between({1, 4}, {1, 5}); // "a": "a2" would end beyond it
  edit_SetSearchOptions4(f.module, 0, 1, 1, 1);
  EXPECT_EQ(edit_SearchStr(f.editor, u"a[0-9]"), 0);
}

// Each change makes its row one unit longer, so later matches in that row shift while the run goes
// on: three changes turn "aaa" into six units. The second run then deletes 6 + 2 = 8 units and
// leaves the first row empty.
TEST(Replace, ChangeAllIsOneUndoAndEmptyReplacementDeletes) {
  EditorFixture f(u"aaa\nxa");
  EXPECT_EQ(srch_ReplaceAll(f.editor, u"a", u"bb"), 4);
  EXPECT_EQ(f.text(), u"bbbbbb\nxbb");
  edit_Undo(f.editor);
  EXPECT_EQ(f.text(), u"aaa\nxa");
  edit_Redo(f.editor);
  EXPECT_EQ(f.text(), u"bbbbbb\nxbb");
  EXPECT_EQ(srch_ReplaceAll(f.editor, u"b", u""), 8);
  EXPECT_EQ(f.text(), u"\nx");
}

// An empty result covers both a found match and the lack of a pattern, so the selection tells them
// apart; only a failed search returns a text. The last call starts after column 8 and does not
// return to the match at column 1.
TEST(Search, SearchAgainGoesOnFromTheCaretAndNeverWraps) {
  EditorFixture f(u"ab x ab");
  EXPECT_EQ(edit_SearchAgain(f.editor), std::nullopt); // no pattern yet: nothing happens
  EXPECT_EQ(f.editor.selection.on, 0);
  edit_Set_Search_Pattern(f.module, u"ab");
  EXPECT_EQ(edit_SearchAgain(f.editor), std::nullopt);
  EXPECT_EQ(f.editor.selection, Selection::between({1, 1}, {1, 3}));
  EXPECT_EQ(edit_SearchAgain(f.editor), std::nullopt);
  EXPECT_EQ(f.editor.selection, Selection::between({1, 6}, {1, 8}));
  EXPECT_EQ(edit_SearchAgain(f.editor), u"Search string not found: 'ab'");
}

// Adding "a" again moves the existing entry to the front, so the count stays at 2.
TEST(SearchHistory, EqualPatternsMoveAndTheOldestDrops) {
  TextHistory h;
  h.add(u"a");
  h.add(u"b");
  h.add(u"a");
  EXPECT_EQ(h.count(), 2);
  EXPECT_EQ(*h.current(), u"a");
  // These 20 entries all differ, so they overrun the limit of 15 without any being merged.
  for (int k = 0; k < 20; ++k) h.add(std::u16string(1, static_cast<char16_t>(u'c' + k)));
  EXPECT_EQ(h.count(), 15);
  // An entry longer than 127 units is cut to that length and still added.
  h.add(std::u16string(200, u'z'));
  EXPECT_EQ(h.current()->size(), 127u);
}

// Positions count from 1 through the whole string, line feeds included: the first row takes 1 to
// 5, its line feed 6 and "x" 7, so the last match is at 8. The lines list gets one entry for each
// match, which is why "ab ab" appears twice.
TEST(SearchSubStr, PositionsAndLines) {
  EditorModule m;
  std::vector<std::u16string> lines;
  auto positions = edit_SearchSubStrRE(m, u"ab", u"ab ab\nxab", lines, 0, 0, 0);
  EXPECT_EQ(positions, (std::vector<long long>{1, 4, 8}));
  EXPECT_EQ(lines, (std::vector<std::u16string>{u"ab ab", u"ab ab", u"xab"}));
  lines.clear();
  // Whole words are asked for here, so the "ab" inside "xab" is left out.
  positions = edit_SearchSubStrRE(m, u"a[b-c]", u"ab ac\nxab", lines, 0, 1, 1);
  EXPECT_EQ(positions, (std::vector<long long>{1, 4}));
  lines.clear();
  // The pattern matches nothing at position 1, and that empty match is reported once without
  // repeating.
  EXPECT_EQ(edit_SearchSubStrRE(m, u"x*", u"abc", lines, 0, 0, 1), (std::vector<long long>{1}));
  // A refused pattern gives an empty list, the same as no match; the reason is left in the
  // module's patternError.
  EXPECT_EQ(edit_SearchSubStrRE(m, u"(", u"abc", lines, 0, 0, 1), (std::vector<long long>{}));
  EXPECT_EQ(m.search.patternError, u"regular expression error at column 2: missing )");
}

} // namespace
} // namespace cvx::edit
