// The HTML form of a copied selection, and the clipboard commands that carry it.
#include "cvxedit/core/htmlCopy.h"

#include "cvxedit/core/clipboardCommands.h"
#include "cvxedit/core/editorError.h"
#include "editorFixture.h"

#include <gtest/gtest.h>

namespace cvx::edit {
namespace {

using test::EditorFixture;

// The tests copy, cut, paste and delete on a fresh editor and compare the text, the clipboard
// contents and the HTML as exact strings. The clipboard double keeps both forms from the last put
// but hands back only the plain text, so a paste here never reads the HTML. Its text stays unset
// until the first put, which keeps "nothing stored" apart from an empty string.
class RecordingClipboard : public Clipboard {
public:
  std::optional<std::u16string> text() override { return textStored; }
  void put(const std::u16string& text, const std::u16string& html) override {
    textStored = text;
    htmlStored = html;
  }
  std::optional<std::u16string> textStored;
  std::u16string htmlStored;
};

TEST(HtmlCopy, BlackTextEscapesAndRowEnds) {
  struct Case {
    const char16_t* text;
    Selection selection;
    const char16_t* html;
  } cases[] = {
      // From the middle of a row to the middle of a later one; an empty row inside gets its <br>.
      {u"ab <x>\n\n  \u00e9&c", Selection::between({1, 2}, {3, 4}),
       u"b&nbsp;&lt;x&gt;<br><br>&nbsp;&nbsp;&#233;"},
      {u"a\tb \u00a9\u00ae", Selection::between({1, 1}, {1, 7}), u"a&nbsp;&nbsp;&nbsp;b&nbsp;&copy;&reg;"},
      {u"xyz", Selection::between({1, 3}, {1, 1}), u"xy"}, // anchored after its end
      {u"xyz", Selection::between({1, 2}, {1, 2}), u""},   // empty
  };
  // The selection's end column is not included. In the first case row 3 ends before column 4, so
  // the two blanks and the e-acute (0xE9 = 233) are written and the "&" is not. In the second the
  // tab stands at column 2 and reaches the tab stop at 4, giving three &nbsp;.
  for (const Case& c : cases) {
    EditorFixture f(c.text, maxPages, EditorKind::plain, u"notes.txt");
    f.editor.selection = c.selection;
    EXPECT_EQ(edit_SelectionHtml(f.editor), c.html);
  }
}

TEST(HtmlCopy, ColouredRunsGetFontTagsInRedGreenBlueOrder) {
  EditorFixture f(u"class x", maxPages, EditorKind::plain, u"t.cvx");
  f.module.colours.init();
  // All attributes get the same colour, so the keyword and the plain text after it join in one
  // font tag. With differing colours the expected string would need several.
  for (std::uint32_t attribute = 1; attribute <= attributeCount; ++attribute) {
    ColourSetting s = f.module.colours.get(attribute, 0);
    s.text = 0x00332211; // blue 33, green 22, red 11
    s.bold = 0;
    f.module.colours.set(attribute, 0, s);
  }
  f.editor.selection = Selection::between({1, 1}, {1, 8});
  EXPECT_EQ(edit_SelectionHtml(f.editor), u"<font color=#112233>class&nbsp;x</font>");
}

TEST(ClipboardCommands, CutCopyPasteDeleteAndReadOnly) {
  EditorFixture f(u"one two", maxPages, EditorKind::plain, u"notes.txt");
  RecordingClipboard clipboard;
  f.editor.selection = Selection::between({1, 1}, {1, 5});
  edit_Cut(f.editor, clipboard);
  EXPECT_EQ(f.text(), u"two");
  EXPECT_EQ(clipboard.textStored, u"one ");
  EXPECT_EQ(clipboard.htmlStored, u"one&nbsp;"); // made before the text went
  // "two" has three letters, so column 4 is the place behind the last one and the paste appends
  // there.
  f.editor.placeCaret(1, 4);
  edit_Paste(f.editor, clipboard);
  EXPECT_EQ(f.text(), u"twoone ");
  f.editor.selection = Selection::between({1, 1}, {1, 4});
  edit_Delete(f.editor);
  EXPECT_EQ(f.text(), u"one ");
  edit_SetReadOnly(f.editor, 1);
  f.editor.selection = Selection::between({1, 1}, {1, 4});
  // Copying still works on a read-only editor. The missing blank at the end tells this copy from
  // the "one " left by the cut.
  edit_Copy(f.editor, clipboard);
  EXPECT_EQ(clipboard.textStored, u"one");
  for (const char16_t* expected : {u"edit_Cut: Editor is read-only", u"edit_Paste: Editor is read-only",
                                   u"edit_Delete: Editor is read-only"}) {
    try {
      // Index 5 is the first letter after "edit_", so the expected message itself picks the
      // command to run.
      if (expected[5] == u'C')
        edit_Cut(f.editor, clipboard);
      else if (expected[5] == u'P')
        edit_Paste(f.editor, clipboard);
      else
        edit_Delete(f.editor);
      // Reached only if the command returned normally. The failure does not end the test, so the
      // remaining commands are still tried.
      ADD_FAILURE() << "no error";
    } catch (const EditorError& error) {
      EXPECT_EQ(error.code(), 6910);
      EXPECT_EQ(error.text(), expected);
    }
  }
  EXPECT_EQ(f.text(), u"one ");
}

} // namespace
} // namespace cvx::edit
