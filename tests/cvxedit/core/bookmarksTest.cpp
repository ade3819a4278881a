// Bookmarks, underlines and how they follow added and removed rows.
#include "cvxedit/core/bookmarks.h"

#include "cvxedit/core/editCommands.h"
#include "editorFixture.h"

#include <gtest/gtest.h>

namespace cvx::edit {
namespace {

using test::EditorFixture;
namespace bm = bookmarks;

// Builds n rows without a trailing break, so the text has exactly n rows. Each row is five units
// long and ends in the last digit of its number, so row 10 reads "line0" and column 6 is the place
// just after a row's text. An n of zero gives an empty text.
std::u16string lines(int n) {
  std::u16string text;
  for (int k = 1; k <= n; ++k)
    text += (k > 1 ? u"\nline" : u"line") + std::u16string(1, static_cast<char16_t>(u'0' + k % 10));
  return text;
}

// Reads type 0 only, so marks of other types would go unnoticed. The lines keep the order in which
// GetList returns them, and comparing the result checks that order too.
std::vector<std::uint32_t> bookmarkedLines(Editor& e) {
  std::vector<std::uint32_t> out;
  for (const BookmarkEntry& b : bm::GetList(e, 0)) out.push_back(b.line);
  return out;
}

// Both editors draw their ids from one counter: the first editor gets 1, the second gets 2, and
// the next new mark in the first gets 3.
TEST(Bookmarks, IdsAreUniqueAcrossEditorsAndStable) {
  EditorFixture f(lines(3));
  Editor second(f.module, EditorKind::plain, u"b.cvx", f.metrics);
  second.load(u"x");
  EXPECT_EQ(bm::SetBookmark(f.editor, 2, 0), 1u);
  EXPECT_EQ(bm::SetBookmark(second, 1, 0), 2u);
  // Setting the same type on the same line again returns the existing id, uses up no new one and
  // leaves the line's count at 1.
  EXPECT_EQ(bm::SetBookmark(f.editor, 2, 0), 1u);
  EXPECT_EQ(f.editor.bookmarks->lines[2].count, 1);
  EXPECT_EQ(bm::SetBookmark(f.editor, 2, 3), 3u);
  // Type 10 is out of range and answers 0, which stands for "no bookmark" in CheckBookmark as
  // well.
  EXPECT_EQ(bm::SetBookmark(f.editor, 2, 10), 0u);
  EXPECT_EQ(bm::GetList(f.editor, 3), (std::vector<BookmarkEntry>{{3, 2, 3}}));
  EXPECT_FALSE(bm::CheckBookmark(f.editor, 1, 0));
  EXPECT_EQ(bm::CheckBookmark(f.editor, 2, 3), 3u);
}

// A line holds at most one bookmark of each type. Moving a to type 1 would collide with b, so the
// call returns 0 and b keeps its place; type 2 is free, so the same call then succeeds and the
// line still counts two marks.
TEST(Bookmarks, ChangingOntoAnOccupiedSlotIsRefused) {
  EditorFixture f(lines(3));
  std::uint32_t a = bm::SetBookmark(f.editor, 1, 0);
  std::uint32_t b = bm::SetBookmark(f.editor, 1, 1);
  EXPECT_EQ(bm::ChangeBookmark(f.editor, a, 1), 0);
  EXPECT_EQ(bm::CheckBookmark(f.editor, 1, 1), b);
  EXPECT_EQ(bm::ChangeBookmark(f.editor, a, 2), 1);
  std::uint32_t line = 0, type = 0;
  EXPECT_EQ(bm::GetBookmark(f.editor, a, line, type), 1);
  EXPECT_EQ(type, 2u);
  EXPECT_EQ(f.editor.bookmarks->lines[1].count, 2);
}

// A range over several rows is split into one underline per row. The first starts at the given
// column, later ones start at 1, and an end of -1 means the underline runs to the end of its row;
// only the last row has a real end column, here 2.
TEST(Bookmarks, UnderlinesOverThreeLinesAndClearing) {
  EditorFixture f(lines(4));
  bm::SetUnderline(f.editor, 1, 3, 3, 2, 7);
  EXPECT_EQ(f.editor.bookmarks->lines[1].underlines, (std::vector<Underline>{{3, -1, 7}}));
  EXPECT_EQ(f.editor.bookmarks->lines[2].underlines, (std::vector<Underline>{{1, -1, 7}}));
  EXPECT_EQ(f.editor.bookmarks->lines[3].underlines, (std::vector<Underline>{{1, 2, 7}}));
  bm::SetBookmark(f.editor, 2, 0);
  bm::ClearType(f.editor, 0);
  EXPECT_EQ(f.editor.bookmarks->lines.size(), 3u);
  bm::ClearUnderlines(f.editor);
  EXPECT_TRUE(f.editor.bookmarks->lines.empty());
}

// With four rows, 3..9 is cut to rows 3 and 4, and row 4 ends at -1 because the true last row was
// not reached. In 2..4 it is reached, so column 6 is kept. Starts beyond the text leave no record,
// and the huge values must neither wrap round nor create a record for each missing row.
TEST(Bookmarks, UnderlinesReachNoFurtherThanTheText) {
  struct Case {
    std::uint32_t from, to;
    std::vector<std::uint32_t> lines; // the lines that get a record
    int lastEnd;                      // the end column of the last one
  } cases[] = {
      {3, 9, {3, 4}, -1},      {4, 0xFFFFFFFFu, {4}, -1},
      {5, 0xFFFFFFFFu, {}, 0}, {0xFFFFFFF0u, 0xFFFFFFFFu, {}, 0},
      {2, 4, {2, 3, 4}, 6},
  };
  for (const Case& c : cases) {
    EditorFixture f(lines(4));
    bm::SetUnderline(f.editor, c.from, 1, c.to, 6, 7);
    std::vector<std::uint32_t> got;
    for (const auto& [line, marks] : f.editor.bookmarks->lines) got.push_back(line);
    EXPECT_EQ(got, c.lines) << c.from << ".." << c.to;
    if (!got.empty()) {
      EXPECT_EQ(f.editor.bookmarks->lines[got.back()].underlines.back().end, c.lastEnd);
    }
  }
}

// A mark stays with the start of its row's text. Pasting two breaks at column 1 of row 4 pushes
// that text down, so 4 becomes 6; pasting them at column 3 leaves the start where it was, so 4
// stays and 5 becomes 7. A mark on a row that is removed disappears with it.
TEST(Bookmarks, FollowDeletedAndInsertedLines) {
  struct Case {
    const char* what;
    void (*change)(Editor&);
    std::vector<std::uint32_t> before;
    std::vector<std::uint32_t> after;
  } cases[] = {
      {"delete line 5", [](Editor& e) { e.placeCaret(5, 1), edit_DeleteLine(e); }, {8}, {7}},
      {"delete a marked line", [](Editor& e) { e.placeCaret(5, 1), edit_DeleteLine(e); }, {5, 8}, {7}},
      {"paste at column 1",
       [](Editor& e) { edit_PasteStrAt(e, edit_CoordToPos(e, 4, 1), u"a\nb\n"); },
       {4, 6},
       {6, 8}},
      {"paste inside the line",
       [](Editor& e) { edit_PasteStrAt(e, edit_CoordToPos(e, 4, 3), u"a\nb\n"); },
       {4, 5},
       {4, 7}},
      {"enter at column 1", [](Editor& e) { e.placeCaret(4, 1), edit_Enter(e); }, {4}, {5}},
      {"backspace join", [](Editor& e) { e.placeCaret(6, 1), edit_Backspace(e); }, {4, 8}, {4, 7}},
      {"delete a selection",
       [](Editor& e) {
         // The selection spans two row breaks, so rows 3 and 4 merge into row 2. The mark on 2
         // stays and the one on 6 moves up to 4.
         e.selection = Selection::between({2, 2}, {4, 2});
         edit_Del(e);
       },
       {2, 6},
       {2, 4}},
      {"replace the text", [](Editor& e) { edit_ReplaceText(e, u"a\nb"); }, {1, 3}, {1}},
  };
  for (const Case& c : cases) {
    EditorFixture f(lines(10));
    int moved = 0;
    for (std::uint32_t line : c.before) bm::SetBookmark(f.editor, line, 0);
    f.editor.bookmarks->onMoved = [&] { ++moved; };
    c.change(f.editor);
    EXPECT_EQ(bookmarkedLines(f.editor), c.after) << c.what;
  }
}

// The caret stands inside the underlined columns. One typed unit removes the underline, and since
// the row has no bookmark its record must go as well.
TEST(Bookmarks, TypingClearsTheLinesUnderlines) {
  EditorFixture f(lines(3));
  bm::SetUnderline(f.editor, 2, 1, 2, 3, 1);
  f.editor.placeCaret(2, 2);
  edit_Char(f.editor, u'x');
  EXPECT_TRUE(f.editor.bookmarks->lines.empty());
}

} // namespace
} // namespace cvx::edit
