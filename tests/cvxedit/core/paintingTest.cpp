// Painting against a recording port: rows with their runs and the selection, the shortcuts and
// the suspension, the margin and its arrow.
#include "cvxedit/core/painting.h"

#include "cvxedit/core/bookmarks.h"
#include "cvxedit/core/hyperfields.h"
#include "editorFixture.h"

#include <gtest/gtest.h>
#include <sstream>

namespace cvx::edit {
namespace {

using test::EditorFixture;

// Records every call as one line; system colours are their attribute numbers.
class RecordingPort : public PaintPort {
public:
  std::int32_t systemColour(int attribute) override { return attribute; }
  void fillRect(int left, int top, int right, int bottom, std::int32_t colour) override {
    // Fill and line colours are printed in decimal but text and polygon colours in hex, so the
    // same colour looks different in the expected strings: 0x33 appears as 51 in a fill.
    out << "fill " << left << "," << top << "-" << right << "," << bottom << " " << colour << "\n";
  }
  void drawLine(int x1, int y1, int x2, int y2, std::int32_t colour) override {
    out << "line " << x1 << "," << y1 << "-" << x2 << "," << y2 << " " << colour << "\n";
  }
  void drawText(int x, int y, std::u16string_view text, std::int32_t fore, std::int32_t back,
                bool bold) override {
    // Each UTF-16 unit is narrowed to one char, so the recorded text is readable only for ASCII.
    // The switch back to decimal matters because the stream keeps its base, and later coordinates
    // would come out in hex.
    out << "text " << x << "," << y << " \"" << std::string(text.begin(), text.end()) << "\" " << std::hex
        << fore << "/" << back << std::dec << (bold ? " bold" : "") << "\n";
  }
  void drawPolygon(const std::vector<PaintPoint>& points, std::int32_t fill, std::int32_t outline) override {
    out << "polygon";
    for (const PaintPoint& p : points) out << " " << p.x << "," << p.y;
    out << " " << std::hex << fill << "/" << outline << std::dec << "\n";
  }
  std::ostringstream out;
};

// Text starts at x = 4, a character is 8 wide and a row 16 high. "ab" thus covers 4 to 20 and "cd"
// 20 to 36, while each fill reaches one pixel further, to 21 and 37. The next run's fill covers
// that extra pixel, so runs must be painted from left to right, each fill before its own text.
// Fill 113 marks selected parts and 121 the others.
TEST(Painting, SelectedTextAndTheRestOfASelectedRow) {
  EditorFixture f(u"abcd\nxy", maxPages, EditorKind::plain, u"notes.txt");
  f.editor.selection = Selection::between({1, 3}, {2, 2});
  RecordingPort port;
  paint_Rows(f.editor, port, 1, 2);
  EXPECT_EQ(port.out.str(), "fill 0,0-4,16 121\n"
                            "fill 4,0-21,16 121\n"
                            "text 4,13 \"ab\" 0/ffffff\n"
                            "fill 20,0-37,16 113\n"
                            "text 20,13 \"cd\" ffffff/800000\n"
                            "fill 36,0-801,16 113\n" // the selection goes on: kind 201
                            "fill 0,16-4,32 121\n"
                            "fill 4,16-13,32 113\n"
                            "text 4,29 \"x\" ffffff/800000\n"
                            "fill 12,16-21,32 121\n"
                            "text 12,29 \"y\" 0/ffffff\n"
                            "fill 20,16-801,32 121\n");
}

TEST(Painting, SuspendedAndSingleRowShortcuts) {
  EditorFixture f(u"a\nb\nc", maxPages, EditorKind::plain, u"notes.txt");
  RecordingPort port;
  edit_Suspend(f.editor);
  // While painting is suspended, a request for the whole window makes no call on the port.
  paint_Area(f.editor, port, {0, 0, 800, 400});
  EXPECT_EQ(port.out.str(), "");
  edit_Resume(f.editor);
  paint_Area(f.editor, port, {0, 0, 800, 16}); // exactly the first view row
  EXPECT_EQ(port.out.str(),
            "fill 0,0-4,16 121\nfill 4,0-13,16 121\ntext 4,13 \"a\" 0/ffffff\nfill 12,0-801,16 121\n");
  port.out.str("");
  // Row 2 covers y 16 to 32 and row 3 covers 32 to 48, so an area from 20 to 40 touches both.
  // Painting still starts at the top of row 2, because rows are painted whole.
  paint_Area(f.editor, port, {0, 20, 800, 40}); // view rows 2 and 3
  std::string painted = port.out.str();
  EXPECT_EQ(painted.substr(0, painted.find('\n')), "fill 0,16-4,32 121");
  EXPECT_NE(painted.find("\"b\""), std::string::npos);
  EXPECT_NE(painted.find("\"c\""), std::string::npos);
  port.out.str("");
  // The offset moves the three rows down to 20 through 68. The edge is drawn at 19, just above
  // them, and the rest from 68 to 400 is filled before the first row is painted.
  f.editor.topOffset = 20;
  paint_Area(f.editor, port, {0, 0, 800, 400}); // the status line's edge and the space below the text
  painted = port.out.str();
  EXPECT_EQ(painted.substr(0, painted.find("fill 0,20-4,36")),
            "line 0,19-800,19 121\nfill 0,68-800,400 121\n");
}

TEST(Painting, LeftMarginMovesTheText) {
  EditorFixture f(u"a", maxPages, EditorKind::plain, u"notes.txt");
  // The margin is added to the usual 4 pixels, so the text starts at 20.
  edit_SetLeftMargin(f.editor, 16);
  RecordingPort port;
  paint_Rows(f.editor, port, 1, 1);
  EXPECT_NE(port.out.str().find("text 20,13 \"a\""), std::string::npos);
}

TEST(Painting, HyperfieldTextIsUnderlined) {
  EditorFixture f(u"see Help", maxPages, EditorKind::hyper);
  f.editor.selection = Selection::between({1, 5}, {1, 9});
  edit_CreateHyperField(f.editor, u"t");
  // The selection used to create the field is cleared so that "Help" is painted as a hyperfield
  // and not as selected text.
  f.editor.selection = {};
  RecordingPort port;
  paint_Rows(f.editor, port, 1, 1);
  // Four characters stand before "Help", so it starts at 4 + 4 * 8 = 36 and ends at 68. The
  // underline has the same span and lies at y = 15, the last pixel line of the row.
  EXPECT_NE(port.out.str().find("text 36,13 \"Help\""), std::string::npos);
  EXPECT_NE(port.out.str().find("line 36,15-68,15"), std::string::npos);
}

TEST(Painting, MarginArrowPointsAndOutline) {
  EditorFixture f(u"a\nb\nc");
  f.editor.cursorDirection = 0;
  // Row 2 covers y 16 to 32, so the tip lies at its middle, 24, and the shaft runs from 20 to 28.
  // Direction 1 mirrors each x to 15 - x: the tip moves from 16 to -1 and the shaft's end from -1
  // to 16.
  EXPECT_EQ(paint_ArrowPoints(f.editor, 2),
            (std::vector<PaintPoint>{{-1, 20}, {8, 20}, {8, 16}, {16, 24}, {8, 32}, {8, 28}, {-1, 28}}));
  f.editor.cursorDirection = 1;
  EXPECT_EQ(paint_ArrowPoints(f.editor, 2),
            (std::vector<PaintPoint>{{16, 20}, {7, 20}, {7, 16}, {-1, 24}, {7, 32}, {7, 28}, {16, 28}}));

  RecordingPort port;
  edit_SetCursorToLine(f.editor, 2, 0); // colour 0: green, dark enough for the margin's outline
  paint_Margin(f.editor, port, 1, 3);
  EXPECT_EQ(port.out.str(), ""); // the bookmark margin is hidden
  f.editor.bookmarksShown = 1;
  paint_Margin(f.editor, port, 1, 3);
  EXPECT_EQ(port.out.str(), "fill -1,0-16,401 127\npolygon -1,20 8,20 8,16 16,24 8,32 8,28 -1,28 ff00/7f\n");
  port.out.str("");
  edit_SetCursorToLine(f.editor, 3, 0xFFFFFF, 1);
  // The margin is still filled, but no arrow is drawn for a row outside the range.
  paint_Margin(f.editor, port, 1, 2); // row 3 is not among the painted rows
  EXPECT_EQ(port.out.str(), "fill -1,0-16,401 127\n");
  port.out.str("");
  // The range may be given last row first: 3 to 1 still takes in row 3 and its arrow.
  paint_Margin(f.editor, port, 3, 1);
  EXPECT_NE(port.out.str().find("ffffff/0"), std::string::npos); // bright: black outline
  edit_SetCursorNone(f.editor);
  // Row 0 stands for no cursor line, as rows count from 1.
  EXPECT_EQ(f.editor.cursorLine, 0);
}

} // namespace
} // namespace cvx::edit

namespace cvx::edit {
namespace {

// The owner's hooks recorded too: it colours row 2 itself.
class OwnerColouringPort : public RecordingPort {
public:
  void rowBackgroundPainted(int row, int top, int xOffset) override {
    out << "background " << row << " " << top << " " << xOffset << "\n";
  }
  std::optional<OwnerColours> ownerRunColours(int row) override {
    // An empty result leaves the row in the editor's own colours.
    if (row != 2) return std::nullopt;
    // The order is text, text background, fill: row 2 below is drawn as 11/22 on a fill of 51,
    // which is 0x33.
    return OwnerColours{0x11, 0x22, 0x33};
  }
  void bookmarkMark(int left, int top, int right, int bottom, const std::vector<int>& types) override {
    out << "mark " << left << "," << top << "-" << right << "," << bottom;
    for (int t : types) out << " " << t;
    out << "\n";
  }
  void drawDottedLine(int x1, int y1, int x2, int y2, std::int32_t colour) override {
    out << "dotted " << x1 << "," << y1 << "-" << x2 << "," << y2 << " " << colour << "\n";
  }
};

TEST(Painting, TheOwnerColoursItsRowsButNotTheSelection) {
  EditorFixture f(u"ab\ncd", maxPages, EditorKind::plain, u"notes.txt");
  // Only "d" is selected, so row 2 shows both cases: "c" and the rest of the row take the owner's
  // colours, while "d" keeps the selection's. The background hook runs after the strip left of the
  // text and before the first run, so later fills cover what the owner paints there.
  f.editor.selection = Selection::between({2, 2}, {2, 3});
  OwnerColouringPort port;
  paint_Rows(f.editor, port, 1, 2);
  EXPECT_EQ(port.out.str(), "fill 0,0-4,16 121\n"
                            "background 1 0 0\n"
                            "fill 4,0-21,16 121\n"
                            "text 4,13 \"ab\" 0/ffffff\n"
                            "fill 20,0-801,16 121\n"
                            "fill 0,16-4,32 121\n"
                            "background 2 16 0\n"
                            "fill 4,16-13,32 51\n" // the owner's fill
                            "text 4,29 \"c\" 11/22\n"
                            "fill 12,16-21,32 113\n"
                            "text 12,29 \"d\" ffffff/800000\n"
                            "fill 20,16-801,32 51\n");
}

TEST(Painting, BookmarkMarksAndUnderlinesInTheMargin) {
  EditorFixture f(u"abcdef\nxy\nlast", maxPages, EditorKind::plain, u"notes.txt");
  f.editor.bookmarksShown = 1;
  bookmarks::SetBookmark(f.editor, 1, 3);
  bookmarks::SetBookmark(f.editor, 3, 0);
  // Row 3 now has two bookmark types and gets one mark call listing both. Row 2 has none and gets
  // no mark.
  bookmarks::SetBookmark(f.editor, 3, 7);
  // With the margin shown, column 2 of row 1 starts at 4 + 8 + 15 = 27 and the row's six
  // characters end at 4 + 48 + 15 = 67. Each underline is two dotted lines, the second 3 pixels to
  // the right and 1 up. On row 2 it starts at column 1, x = 19, and stops at 35 behind "xy",
  // although column 9 was asked for.
  bookmarks::SetUnderline(f.editor, 1, 2, 2, 9, 0x44);  // ends beyond row 2: to its end
  bookmarks::SetUnderline(f.editor, 3, 9, 3, 10, 0x55); // starts beyond the row: not drawn
  OwnerColouringPort port;
  // "last" ends at column 5, so the underline from column 9 has nothing to run under, and no line
  // in its colour, 85, is expected.
  paint_Margin(f.editor, port, 1, 3);
  EXPECT_EQ(port.out.str(), "fill -1,0-16,401 127\n"
                            "mark -1,0-16,16 3\n"
                            "dotted 27,15-67,15 68\n"
                            "dotted 30,14-70,14 68\n"
                            "dotted 19,31-35,31 68\n"
                            "dotted 22,30-38,30 68\n"
                            "mark -1,32-16,48 0 7\n");
  EXPECT_EQ(f.editor.bookmarks->lines[2].underlines[0].end, -1);
}

} // namespace
} // namespace cvx::edit
