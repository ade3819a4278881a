// Key events and the shortcut table.
#include "cvxedit/core/keyDispatch.h"

#include "cvxedit/core/clipboardCommands.h"
#include "editorFixture.h"

#include <gtest/gtest.h>

namespace cvx::edit {
namespace {

using test::EditorFixture;

// The tests send key codes with modifier flags through the dispatcher and check the text, caret,
// selection and undo count that result. Shortcuts live in the module's table, so a rebinding made
// there takes effect at the next key. A clipboard is passed only where cut and paste are tried;
// the other tests pass null. The double stores the plain text of the last put and drops the HTML.
class FakeClipboard : public Clipboard {
public:
  std::optional<std::u16string> text() override { return stored; }
  void put(const std::u16string& text, const std::u16string&) override { stored = text; }
  std::optional<std::u16string> stored;
};

TEST(KeyDispatch, ReadOnlyEditorsMoveButDoNotChange) {
  EditorFixture f(u"abc");
  edit_SetReadOnly(f.editor, 1);
  // Only 0x19, which is 25 or Ctrl+Y, is sent with Ctrl. On a writable editor that chord deletes
  // the line, as the next test shows.
  for (std::uint32_t code : {std::uint32_t{u'x'}, 13u, 9u, 315u, 318u, 0x19u})
    key_Dispatch(f.editor, code, code == 0x19 ? keyCtrl : 0, nullptr);
  EXPECT_EQ(f.text(), u"abc");
  key_Dispatch(f.editor, 303, 0, nullptr);
  EXPECT_EQ(f.editor.caret(), (Place{1, 2}));
}

TEST(KeyDispatch, ShortcutsAndTheirRebinding) {
  EditorFixture f(u"ab\ncd");
  key_Dispatch(f.editor, 25, keyCtrl, nullptr); // Ctrl+Y deletes the line
  EXPECT_EQ(f.text(), u"cd");
  edit_SetShortCut(f.module, 25, keyCtrl, 6); // Ctrl+Y now upper-cases
  // Binding the chord to command 6 clears its old entry, so one chord does not stay with two
  // commands.
  EXPECT_EQ(f.module.shortcuts[1], 0u);
  f.editor.selection = Selection::between({1, 1}, {1, 3});
  key_Dispatch(f.editor, 25, keyCtrl, nullptr);
  EXPECT_EQ(f.text(), u"CD");
  edit_SetShortCut(f.module, 14, keyCtrl, 9); // without Shift the indent mode stays
  key_Dispatch(f.editor, 14, keyCtrl, nullptr);
  EXPECT_EQ(f.editor.autoIndent, 0);
}

TEST(KeyDispatch, BackspaceVariants) {
  struct Case {
    std::uint32_t flags;
    std::u16string result;
  } cases[] = {{0, u"foo ba"}, {keyCtrl, u"foo "}, {keyCtrl | keyShift, u"foo "}, {keyShift, u"foo bar"}};
  // Each case needs a new editor because the key changes the text. From behind "bar", plain
  // Backspace takes one letter, Ctrl takes the word but leaves the blank before it, and Shift
  // alone does nothing.
  for (const Case& c : cases) {
    EditorFixture f(u"foo bar");
    f.editor.placeCaret(1, 8);
    key_Dispatch(f.editor, 315, c.flags, nullptr);
    EXPECT_EQ(f.text(), c.result) << c.flags;
  }
}

TEST(KeyDispatch, CaretKeysRecordOnlyRealMoves) {
  EditorFixture f(u"ab");
  key_Dispatch(f.editor, 304, 0, nullptr); // left at column 1
  // A key that cannot move the caret must leave no undo step, or an undo would seem to do nothing.
  EXPECT_EQ(f.editor.undo.undoCount(), 0);
  key_Dispatch(f.editor, 303, keyShift, nullptr);
  EXPECT_EQ(f.editor.undo.undoCount(), 1);
  EXPECT_EQ(f.editor.selection, Selection::between({1, 1}, {1, 2}));
}

TEST(KeyDispatch, ClipboardKeys) {
  EditorFixture f(u"abc");
  FakeClipboard clipboard;
  f.editor.selection = Selection::between({1, 1}, {1, 3});
  key_Dispatch(f.editor, 24, keyCtrl, &clipboard); // cut
  EXPECT_EQ(f.text(), u"c");
  EXPECT_EQ(clipboard.stored, u"ab");
  // This key puts the caret behind "c". A paste at the row's start would give "abc" instead of
  // "cab".
  key_Dispatch(f.editor, 308, 0, &clipboard);
  key_Dispatch(f.editor, 22, keyCtrl, &clipboard); // paste
  EXPECT_EQ(f.text(), u"cab");
  EXPECT_FALSE(f.editor.selection.on);
}

} // namespace
} // namespace cvx::edit
