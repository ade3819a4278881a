// The chunk store: chunk counts of rows, the free chain, loads and the page limit.
#include "cvxedit/core/textStore.h"

#include "cvxedit/core/editorError.h"
#include "editorFixture.h"

#include <climits>
#include <gtest/gtest.h>
#include <vector>

namespace cvx::edit {
namespace {

// The number of chunks of the row whose head is given.
int chunksOfRow(const TextStore& store, ChunkRef head) {
  int n = 1;
  for (ChunkRef c = store.at(head).next; !c.isNil() && (store.at(c).flags & 0xF) == continuationChunk;
       c = store.at(c).next)
    ++n;
  return n;
}

TEST(TextStore, FreshStoreHoldsOneEmptyRowInSlotZero) {
  TextStore store;
  EXPECT_EQ(store.textHead(), (ChunkRef{0, 0}));
  EXPECT_EQ(store.freeHead(), (ChunkRef{0, 1}));
  std::u16string text = u"x";
  store.getRowText(store.textHead(), text);
  EXPECT_EQ(text, u"");
  EXPECT_TRUE(store.findRow(2).isNil());
}

TEST(TextStore, RowsOutsideTheTextAreNotFoundFromAnyHint) {
  test::EditorFixture f(u"a\nb\nc");
  for (int row : {3, 2, 1}) {
    ASSERT_FALSE(f.editor.store.findRow(row).isNil()); // leaves the hint at that row
    for (int outside : {0, 4, INT_MAX, INT_MIN}) EXPECT_TRUE(f.editor.store.findRow(outside).isNil()) << row;
  }
}

TEST(TextStore, RowsOf116And117UnitsTakeOneAndTwoChunks) {
  struct Case {
    std::size_t units;
    int chunks;
  } cases[] = {{0, 1}, {116, 1}, {117, 2}, {233, 2}, {234, 3}};
  for (const Case& c : cases) {
    TextStore store;
    std::u16string row(c.units, u'a');
    ASSERT_TRUE(store.setRowText(store.textHead(), row));
    EXPECT_EQ(chunksOfRow(store, store.textHead()), c.chunks) << c.units;
    std::u16string back;
    store.getRowText(store.textHead(), back);
    EXPECT_EQ(back, row);
    EXPECT_EQ(store.rowLength(store.textHead()), static_cast<int>(c.units));
  }
}

// Rows added after the row found last keep its number as a hint; rows added elsewhere do not.
// Each step finds the row to add after, then finds a row (the hint stays there), adds the row and
// reads every row back in the model's order.
TEST(TextStore, RowsAddedOneAfterAnotherAreFoundWhereTheyStand) {
  test::EditorFixture f(u"a\nb\nc");
  std::vector<std::u16string> model = {u"a", u"b", u"c"};
  struct Step {
    int after;
    int found; // the row found last before the new row is added
  } steps[] = {{3, 3}, {4, 4}, {5, 5}, {1, 1}, {2, 6}, {2, 2}, {7, 3}, {3, 9}, {9, 9}, {1, 11}};
  int made = 0;
  for (const Step& step : steps) {
    const int after = step.after;
    TextStore& store = f.editor.store;
    ChunkRef head = store.findRow(after);
    ASSERT_FALSE(head.isNil());
    ASSERT_FALSE(store.findRow(step.found).isNil());
    std::u16string text = u"n" + std::u16string(static_cast<std::size_t>(++made), u'x');
    ASSERT_TRUE(store.setRowText(store.insertRowAfter(head), text));
    model.insert(model.begin() + after, text);
    for (std::size_t row = model.size(); row >= 1; --row) { // from the bottom, walking back from the hint
      std::u16string back;
      store.getRowText(store.findRow(static_cast<int>(row)), back);
      EXPECT_EQ(back, model[row - 1]) << "row " << row << " after " << made << " rows added";
    }
  }
}

TEST(TextStore, ShorterRowFreesChunksThatAreReusedMostRecentFirst) {
  TextStore store;
  ChunkRef head = store.textHead();
  ASSERT_TRUE(store.setRowText(head, std::u16string(300, u'a'))); // chunks (0,1) and (0,2)
  ChunkRef third = store.at(store.at(head).next).next;
  ASSERT_TRUE(store.setRowText(head, u"short"));
  EXPECT_EQ(store.freeHead(), third); // the last one freed heads the chain
  ChunkRef row2 = store.insertRowAfter(head);
  EXPECT_EQ(row2, third);
}

TEST(TextStore, RemovingTheFirstRowMakesTheSecondTheHead) {
  TextStore store;
  ChunkRef second = store.insertRowAfter(store.textHead());
  ASSERT_TRUE(store.setRowText(second, u"two"));
  store.removeRow(store.textHead());
  EXPECT_EQ(store.textHead(), second);
  EXPECT_EQ(store.findRow(1), second);
}

TEST(TextStore, CarriedStateIsSplitOverFlagsAndWord) {
  TextStore store;
  store.setRowState(store.textHead(), 0xABCD);
  EXPECT_EQ(store.rowState(store.textHead()), 0xABCD);
  EXPECT_EQ((store.at(store.textHead()).flags >> 4) & 0xF, 0xDu);
  EXPECT_EQ(store.at(store.textHead()).stateHigh, 0xABC);
}

TEST(TextStore, EmptyScreenRowWithSoftBreakHoldsUnitOne) {
  TextStore store;
  ASSERT_TRUE(store.setScreenRowText(store.textHead(), u"", false));
  EXPECT_EQ(store.at(store.textHead()).text[0], 1);
  bool hard = true;
  EXPECT_EQ(store.rowLength(store.textHead(), &hard), 0);
  EXPECT_FALSE(hard);
}

TEST(TextStore, RefusedAllocationLeavesListAndFreeChainAlone) {
  TextStore store(1);
  ChunkRef head = store.textHead();
  // 254 more rows take every chunk but the last free one.
  for (int k = 0; k < 254; ++k) ASSERT_FALSE(store.insertRowAfter(head).failed()) << k;
  ChunkRef freeHead = store.freeHead();
  EXPECT_EQ(store.availableChunks(), 0);
  EXPECT_TRUE(store.insertRowAfter(head).failed());
  EXPECT_EQ(store.freeHead(), freeHead);
  EXPECT_TRUE(store.at(freeHead).next.isNil());
  EXPECT_EQ(store.at(freeHead).previous, nilChunk);
  EXPECT_TRUE(store.findRow(256).isNil());
}

TEST(Load, RowsFollowLineFeedsAndCarriageReturnsBecomeBlanks) {
  test::EditorFixture f(u"a\r\nb\x01\nc\n");
  EXPECT_EQ(f.editor.lineCount, 4);
  EXPECT_EQ(f.text(), u"a \nb \nc\n");
  test::EditorFixture empty(u"");
  EXPECT_EQ(empty.editor.lineCount, 1);
}

TEST(Load, TextBeyondThePageLimitFailsWithNoPageLeft) {
  EditorModule module;
  FixedMetrics metrics;
  Editor editor(module, EditorKind::plain, u"t.cvx", metrics, 2);
  std::u16string text(600, u'\n'); // 601 rows need three pages
  try {
    editor.load(text);
    FAIL() << "no error";
  } catch (const EditorError& e) {
    EXPECT_EQ(e.code(), 6902);
    EXPECT_EQ(e.text(), u"Editor is too big");
  }
  EXPECT_EQ(editor.store.pageCount(), 0);
  EXPECT_EQ(editor.loaded, 0);
  EXPECT_THROW(edit_Char(editor, u'x'), EditorError);
  editor.load(u"ok"); // a later load works again
  EXPECT_EQ(edit_GetText(editor), u"ok");
}

TEST(Load, CommandsAtTheLimitFailWithTextUnchanged) {
  test::EditorFixture f(std::u16string(400, u'\n'), 2);
  std::u16string before = f.text();
  edit_GotoLinePos(f.editor, 1, 1);
  // Fill the store until a new row no longer fits.
  for (bool room = true; room;) {
    try {
      edit_Enter(f.editor);
    } catch (const EditorError&) {
      room = false;
    }
  }
  std::u16string full = f.text();
  struct Step {
    const char* name;
    void (*run)(Editor&);
  } steps[] = {
      {"enter", [](Editor& e) { edit_Enter(e); }},
      {"paste", [](Editor& e) { edit_PasteStrAt(e, 1, std::u16string(500, u'y')); }},
  };
  for (const Step& s : steps) {
    try {
      s.run(f.editor);
      ADD_FAILURE() << s.name << " did not fail";
    } catch (const EditorError& e) {
      EXPECT_EQ(e.code(), 6902) << s.name;
    }
    EXPECT_EQ(f.text(), full) << s.name;
  }
  EXPECT_NE(before, full);
}

} // namespace
} // namespace cvx::edit
