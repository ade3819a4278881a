// The status line's fields and paint, and the view geometry after size changes.
#include "cvxedit/core/statusLine.h"

#include "editorFixture.h"

#include <gtest/gtest.h>

namespace cvx::edit {
namespace {

using test::EditorFixture;

// Checks the status line and the view geometry without a window: this port takes the place of the
// drawing surface and keeps the texts, the number of fills and the last baseline. The field tests
// set modes on the editor and compare the resulting positions and captions, after
// status_SetDefaults has set up the line. The geometry test sends a series of heights to
// view_OnSize, each acting on the view that the one before left behind.
class TextOnlyPort : public PaintPort {
public:
  std::int32_t systemColour(int attribute) override { return attribute; }
  void fillRect(int, int, int, int, std::int32_t) override { ++fills; }
  void drawLine(int, int, int, int, std::int32_t) override {}
  // The text arrives as a view, so it is copied to remain valid after the call.
  void drawText(int x, int y, std::u16string_view text, std::int32_t, std::int32_t, bool) override {
    texts.push_back({x, std::u16string(text)});
    baseline = y;
  }
  void drawPolygon(const std::vector<PaintPoint>&, std::int32_t, std::int32_t) override {}
  std::vector<StatusField> texts;
  int fills = 0;
  int baseline = 0;
};

TEST(StatusLine, FieldsShowTheDisplayColumnAndTheModes) {
  FixedMetrics font;
  EditorFixture f(u"a\tb");
  status_SetDefaults(f.editor, 8, 0xC0C0C0);
  f.editor.placeCaret(1, 3); // before "b": display column 5
  // "1:5" is 3 * 8 = 24 wide and is centred in a field of 120 that begins at 4, giving 52. The
  // fourth field is left out while it has nothing to show.
  EXPECT_EQ(status_Fields(f.editor, font),
            (std::vector<StatusField>{{4 + (120 - 24) / 2, u"1:5"}, {124, u"Insert"}, {244, u"NoIndent"}}));
  f.editor.insertMode = 0;
  f.editor.autoIndent = 1;
  f.editor.modified = 1;
  EXPECT_EQ(status_Fields(f.editor, font)[1].text, u"Overwrite");
  EXPECT_EQ(status_Fields(f.editor, font)[2].text, u"Indent");
  EXPECT_EQ(status_Fields(f.editor, font)[3], (StatusField{484, u"Modified"}));
  f.editor.readOnly = 1; // read-only wins over modified
  EXPECT_EQ(status_Fields(f.editor, font)[3].text, u"ReadOnly");

  EditorFixture w(u"x", maxPages, EditorKind::wrap);
  status_SetDefaults(w.editor, 8, 0);
  edit_SetStatusLineCaptions(w.editor, {u"I", u"O", u"D", u"N", u"W", u"U", u"M", u"R"});
  edit_SetStatusLineCaptionsOffsets(w.editor, 10, 20, 30, 40);
  // The offsets place the fields after the first, which stays centred at 52. The 40 goes unused
  // because the text is neither modified nor read-only.
  EXPECT_EQ(status_Fields(w.editor, font),
            (std::vector<StatusField>{{52, u"1:1"}, {10, u"I"}, {20, u"N"}, {30, u"U"}}));
}

TEST(StatusLine, PaintNeedsATopOffsetAndReportsAnEmptyFourthField) {
  FixedMetrics font;
  EditorFixture f(u"abc");
  status_SetDefaults(f.editor, 8, 0);
  TextOnlyPort port;
  EXPECT_FALSE(status_Paint(f.editor, port, font, 0, 800));
  EXPECT_TRUE(port.texts.empty());
  f.editor.topOffset = 20;
  EXPECT_FALSE(status_Paint(f.editor, port, font, 0, 800)); // drawn, but field 4 stays empty
  EXPECT_EQ(port.texts.size(), 3u);
  EXPECT_EQ(port.baseline, 14);
  f.editor.modified = 1;
  EXPECT_TRUE(status_Paint(f.editor, port, font, 0, 800));
}

TEST(ViewGeometry, SizesKeepTheViewFilledAndTheCaretOnItsLine) {
  std::u16string text;
  // Each pass ends with a line feed, so the last one is removed to get 30 rows and not an empty
  // 31st.
  for (int k = 1; k <= 30; ++k) text += u"line\n";
  text.pop_back();
  EditorFixture f(text);
  f.editor.topOffset = 20;
  // Only 30 - 20 = 10 pixels remain below the top offset, less than one row of 16.
  EXPECT_FALSE(view_OnSize(f.editor, 800, 30)); // no room for a row: nothing changes
  EXPECT_EQ(f.editor.visibleRows, 25);
  EXPECT_TRUE(view_OnSize(f.editor, 800, 20 + 10 * 16));
  f.editor.showCaretAt(25, 1, 5); // rows 21-30 in view
  EXPECT_EQ(f.editor.topLine, 21);
  EXPECT_TRUE(view_OnSize(f.editor, 800, 20 + 20 * 16)); // growing: the last line stays at the bottom
  EXPECT_EQ(f.editor.topLine, 11);
  EXPECT_EQ(f.editor.caret(), (Place{25, 1}));
  // Five more pixels do not make another row, and the width alone counts for nothing here.
  EXPECT_FALSE(view_OnSize(f.editor, 700, 20 + 20 * 16 + 5));
  EXPECT_TRUE(view_OnSize(f.editor, 800, 20 + 40 * 16)); // the whole text fits
  EXPECT_EQ(f.editor.topLine, 1);
  EXPECT_EQ(f.editor.caretRow, 25);
  EXPECT_TRUE(view_OnSize(f.editor, 800, 20 + 5 * 16)); // the caret's line stays in view
  EXPECT_EQ(f.editor.caret(), (Place{25, 1}));
  EXPECT_EQ(f.editor.caretRow, 5);
}

} // namespace
} // namespace cvx::edit
