// One editor in a window of the headless window model, through the GUI library: created with
// edit_Create (its e_Create reaches the handler entry in the compiled convention), typed to
// with posted character messages pumped by xgi_ProcessEvents, read back, and released when
// its window goes; its caret, fonts, note box and context menu are the library's.
#include "cvxedit/dragCursors.h"
#include "cvxedit/editExports.h"
#include "cvxedit/editorContext.h"
#include "cvxedit/libraryAttach.h"
#include "cvxedit/searchDialogWindows.h"
#include "cvxgui/core/fontBinary.h"
#include "cvxgui/guiExports.h"
#include "cvxgui/heapValues.h"
#include "cvxgui/libraryState.h"
#include "platform/windowing/headlessCommonDialogs.h"
#include "platform/windowing/headlessGraphics.h"
#include "platform/windowing/headlessUi.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace cvx::edit::test {
namespace {

constexpr std::uint32_t nativeCharMessage = 0x102, nativeCommandMessage = 0x111, nativeRightButtonUp = 0x205;

TEST(EditorWindow, PostedKeysEditTheTextThroughTheLibrary) {
  platform::headlessUi ui{7, 16};
  gui::useWindowService(&ui);
  gui::state() = gui::libraryState{};
  CVX_XGI::xgi_InitNoTaskWindow();
  const CVX_XGI::rect_struct rect{0, 0, 300, 100};
  const CVX_XGI::menu_struct noMenu{3, 0};
  const CVX_XGI::RAVAVE_EHANDLER_STRUCT noOwner{nullptr, nullptr};
  const long window =
      CVX_EDIT::edit_Create(1, &rect, u"t.cvx", &noMenu, 0, nullptr, nullptr, 0, 0, u"ab\ncd", 3, &noOwner);
  ASSERT_NE(window, 0);
  ASSERT_NE(findEditor(window), nullptr);
  EXPECT_EQ(CVX_XGI::win_GetData(window),
            static_cast<long>(reinterpret_cast<std::uintptr_t>(findEditor(window))));

  const auto handle = static_cast<platform::windowHandle>(window);
  // The status line is a child window along the top.
  const long status = findEditor(window)->statusLine;
  ASSERT_NE(status, 0);
  EXPECT_EQ(ui.parent(static_cast<platform::windowHandle>(status)), handle);
  for (char16_t c : std::u16string(u"xy")) ui.post(handle, nativeCharMessage, c, 0);
  ui.post(handle, nativeCharMessage, 13, 0); // Enter
  CVX_XGI::xgi_ProcessEvents(2, 1);
  EXPECT_EQ(std::u16string(CVX_EDIT::edit_GetText_0(window)), u"abxy\n\ncd");
  EXPECT_EQ(CVX_EDIT::edit_GetNumberOfLines(window), 3);

  // The Replace dialog as a window of the model: its layout through the library's dialog
  // creation, a click on "Change &All" through the dialogs' handler entry.
  CVX_EDIT::edit_ReplaceDlg(window);
  const long dialog = sdlg_OpenReplace();
  ASSERT_NE(dialog, 0);
  const auto dialogHandle = static_cast<platform::windowHandle>(dialog);
  EXPECT_EQ(ui.windowText(dialogHandle), u"Replace Text");
  const platform::windowHandle changeAll = ui.childWithId(dialogHandle, 17);
  ASSERT_NE(changeAll, 0u);
  EXPECT_EQ(ui.windowText(changeAll), u"Change &All");
  ui.setWindowText(ui.childWithId(dialogHandle, 4), u"y");
  ui.setWindowText(ui.childWithId(dialogHandle, 6), u"Y");
  ui.send(dialogHandle, nativeCommandMessage, 17, changeAll);
  CVX_XGI::xgi_ProcessEvents(2, 1);
  EXPECT_EQ(std::u16string(CVX_EDIT::edit_GetText_0(window)), u"abxY\n\ncd");
  EXPECT_EQ(sdlg_OpenReplace(), 0); // change all closes it
  EXPECT_FALSE(ui.isWindow(dialogHandle));

  ui.destroyWindow(handle);
  EXPECT_EQ(findEditor(window), nullptr);
  gui::useWindowService(nullptr);
  gui::state() = gui::libraryState{};
}

TEST(EditorWindow, AHorizontalScrollBarGetsItsRangeWhenTheTextLoads) {
  platform::headlessUi ui{7, 16};
  gui::useWindowService(&ui);
  gui::state() = gui::libraryState{};
  CVX_XGI::xgi_InitNoTaskWindow();
  const CVX_XGI::rect_struct rect{0, 0, 300, 100};
  const CVX_XGI::menu_struct noMenu{3, 0};
  const CVX_XGI::RAVAVE_EHANDLER_STRUCT noOwner{nullptr, nullptr};
  CVX_XGI::wsflags_struct flags[2] = {{1, 7, &flags[1]}, {2, 0, nullptr}}; // a horizontal scroll bar
  for (const bool withBar : {false, true}) {
    const long window = CVX_EDIT::edit_Create(1, &rect, u"t.cvx", &noMenu, 0, withBar ? flags : nullptr,
                                              nullptr, 0, 0, u"ab", 1, &noOwner);
    ASSERT_NE(window, 0);
    EXPECT_EQ(ui.scrollBar(static_cast<platform::windowHandle>(window), 0).maximum, withBar ? 256 : 0);
    ui.destroyWindow(static_cast<platform::windowHandle>(window));
  }
  gui::useWindowService(nullptr);
  gui::state() = gui::libraryState{};
}

// An editor in a top-level window of the headless services, with the window focused.
class EditorInTheLibrary : public ::testing::Test {
protected:
  void SetUp() override {
    gui::useWindowService(&ui);
    gui::useGraphicsService(&graphics);
    gui::useCommonDialogService(&dialogs);
    gui::state() = gui::libraryState{};
    CVX_XGI::xgi_InitNoTaskWindow();
    const CVX_XGI::rect_struct rect{0, 0, 300, 100};
    const CVX_XGI::menu_struct noMenu{3, 0};
    const CVX_XGI::RAVAVE_EHANDLER_STRUCT noOwner{nullptr, nullptr};
    window =
        CVX_EDIT::edit_Create(1, &rect, u"t.cvx", &noMenu, 0, nullptr, nullptr, 0, 0, u"ab\ncd", 3, &noOwner);
    ASSERT_NE(findEditor(window), nullptr);
    handle = static_cast<platform::windowHandle>(window);
    CVX_XGI::win_SetFocus(window);
  }
  void TearDown() override {
    if (ui.isWindow(handle)) ui.destroyWindow(handle);
    gui::useWindowService(nullptr);
    gui::useGraphicsService(nullptr);
    gui::useCommonDialogService(nullptr);
    gui::state() = gui::libraryState{};
  }
  void type(std::u16string_view text) {
    for (char16_t c : text) ui.post(handle, nativeCharMessage, c, 0);
    CVX_XGI::xgi_ProcessEvents(2, 1);
  }
  std::u16string text() { return CVX_EDIT::edit_GetText_0(window); }
  platform::nativePoint caret() {
    platform::nativePoint at{-1, -1};
    EXPECT_TRUE(ui.caretPosition(at));
    return at;
  }
  platform::headlessUi ui{7, 16};
  platform::headlessGraphics graphics;
  platform::headlessCommonDialogs dialogs;
  long window = 0;
  platform::windowHandle handle = 0;
};

TEST_F(EditorInTheLibrary, TheCaretFollowsTheTyping) {
  const platform::nativePoint before = caret();
  type(u"xy");
  const platform::nativePoint after = caret();
  EXPECT_EQ(after.x - before.x, 16); // two units of the model's 8-pixel cell
  EXPECT_EQ(after.y, before.y);
  // Insert mode: a caret 2 pixels wide and a row high; the window losing the focus loses it.
  EXPECT_NE(std::find_if(ui.log().begin(), ui.log().end(),
                         [](const std::string& line) {
                           return line.rfind("caret ", 0) == 0 && line.ends_with(" 2 17");
                         }),
            ui.log().end());
  ui.setFocus(0);
  platform::nativePoint none;
  EXPECT_FALSE(ui.caretPosition(none));
}

// A font binary as a program holds it: the data, with the size word just before it.
struct fontValue {
  std::vector<std::uint8_t> block;
  explicit fontValue(const gui::logicalFont& font) : block(gui::fontBinaryBytes(font)) {}
  const unsigned char* binary() const { return block.data() + 4; }
};

TEST_F(EditorInTheLibrary, TheFontDialogChangesTheRowsAndACancelChangesNothing) {
  const int rowHeight = CVX_EDIT::edit_GetLineHeight(window);
  CVX_EDIT::edit_SetFontDlg(window); // nothing scripted: the user cancels
  ASSERT_EQ(dialogs.fontDialogs.size(), 1u);
  EXPECT_EQ(CVX_EDIT::edit_GetLineHeight(window), rowHeight);
  // The dialog opens at the window's font.
  EXPECT_EQ(gui::decodeLogicalFont(gui::byteView(dialogs.fontDialogs[0].initial.data(), 92)),
            gui::readFontBinary(gui::binarySizedBlock(CVX_XGI::win_GetFont(window))));

  const gui::logicalFont tall = gui::buildFont(2, {}, 24, 96); // 32 pixels high
  dialogs.fontAnswer = platform::fontChoice{gui::encodeLogicalFont(tall), 240};
  CVX_EDIT::edit_SetFontDlg(window);
  EXPECT_EQ(CVX_EDIT::edit_GetLineHeight(window),
            33); // the font change reached the editor (a row is a pixel higher)
  EXPECT_EQ(gui::readFontBinary(gui::binarySizedBlock(CVX_XGI::win_GetFont(window))), tall);
  const auto lastCaret = std::find_if(ui.log().rbegin(), ui.log().rend(),
                                      [](const std::string& line) { return line.rfind("caret ", 0) == 0; });
  ASSERT_NE(lastCaret, ui.log().rend());
  EXPECT_TRUE(lastCaret->ends_with(" 2 33")) << *lastCaret; // the caret is a new row high

  // The status line's font is its own window's.
  CVX_EDIT::edit_StatusLineShow(window, 2);
  const long status = findEditor(window)->statusLine;
  ASSERT_NE(status, 0);
  const fontValue small(gui::buildFont(4, {}, 8, 96));
  CVX_EDIT::edit_SetStatusLineFont(window, small.binary());
  EXPECT_EQ(gui::readFontBinary(gui::binarySizedBlock(CVX_XGI::win_GetFont(status)))->face(), u"Arial");
  EXPECT_EQ(CVX_EDIT::edit_GetLineHeight(window), 33);
}

// The margin arrow goes to the window as one polygon, filled with a solid brush of the arrow's
// colour and outlined with the margin's pen, or a black one when the arrow is bright; the
// headless graphics service records the points and keeps the tools last selected.
TEST_F(EditorInTheLibrary, TheMarginArrowIsOneFilledPolygon) {
  CVX_EDIT::edit_BookmarkShow(window);
  CVX_XGI::xgi_ProcessEvents(2, 1);
  const int rowHeight = CVX_EDIT::edit_GetLineHeight(window);
  ASSERT_EQ(rowHeight, 17);
  const auto margin = static_cast<std::uint32_t>(CVX_XGI::xgi_GetAttrVal(127));
  struct arrow {
    unsigned long colour;
    int direction;
    std::string points; // view row 2 under the 20-pixel status line: its middle is y 46
    std::uint32_t fill, outline;
  };
  const arrow arrows[] = {
      // Colour 0 means green (sum 255: the margin's outline); pointing right.
      {0, 0, "polygon -1,42 8,42 8,38 16,46 8,54 8,50 -1,50", 0x00FF00, margin},
      // White (sum 765) points left and gets a black outline.
      {0xFFFFFF, 1, "polygon 16,42 7,42 7,38 -1,46 7,54 7,50 16,50", 0xFFFFFF, 0},
  };
  for (const arrow& each : arrows) {
    graphics.clearLog();
    CVX_EDIT::edit_SetCursorToLine(window, 2, each.colour, each.direction);
    CVX_XGI::xgi_ProcessEvents(2, 1);
    std::vector<std::string> drawn;
    std::optional<platform::logicalBrush> brush;
    std::optional<platform::logicalPen> pen;
    for (const std::string& line : graphics.log()) {
      const std::size_t select = line.find(" select 0x");
      if (select != std::string::npos && drawn.empty()) {
        const auto object =
            static_cast<platform::gdiHandle>(std::stoul(line.substr(select + 8), nullptr, 16));
        if (auto b = graphics.brushOf(object)) brush = b;
        if (auto p = graphics.penOf(object)) pen = p;
      }
      const std::size_t polygon = line.find(" polygon ");
      if (polygon != std::string::npos) drawn.push_back(line.substr(polygon + 1));
    }
    ASSERT_EQ(drawn, std::vector<std::string>{each.points}) << each.colour;
    ASSERT_TRUE(brush && pen);
    EXPECT_EQ(brush->style, 0u); // solid
    EXPECT_EQ(brush->colour, each.fill);
    EXPECT_EQ(pen->width, 1);
    EXPECT_EQ(pen->colour, each.outline);
  }
}

// A press inside the selection shows the library's own move cursor, made by the window service
// from its planes; the release shows the text cursor and the own cursor is gone. Bytes of the
// pictures worked out by hand: row 0 is one black pixel, row 2 black-white-black; row 21 is the
// sheet (columns 6-15), with the plus sign's bar (columns 8-13) black in the copy cursor.
TEST_F(EditorInTheLibrary, ADragShowsTheLibrarysOwnCursor) {
  struct Bytes {
    int cursor, row, byte;
    std::uint8_t andMask, xorColour;
  } known[] = {
      {102, 0, 0, 0x7F, 0x00},  {102, 2, 0, 0x1F, 0x40},  {102, 21, 0, 0xFC, 0x01},
      {102, 21, 1, 0x00, 0xFE}, {101, 21, 1, 0x00, 0x02}, {101, 0, 0, 0x7F, 0x00},
  };
  for (const Bytes& b : known) {
    const std::optional<DragCursorImage> image = dragCursorImage(b.cursor);
    ASSERT_TRUE(image);
    const auto at = static_cast<std::size_t>(b.row * 4 + b.byte);
    EXPECT_EQ(image->andPlane.at(at), b.andMask) << b.cursor << " row " << b.row;
    EXPECT_EQ(image->xorPlane.at(at), b.xorColour) << b.cursor << " row " << b.row;
  }
  EXPECT_FALSE(dragCursorImage(3));

  constexpr std::uint32_t buttonDown = 0x201, buttonUp = 0x202;
  CVX_EDIT::edit_SetSelection(window, 1, 3);     // "ab"
  ui.post(handle, buttonDown, 1, 25 << 16 | 14); // on the "b"
  CVX_XGI::xgi_ProcessEvents(2, 1);
  const platform::cursorHandle shown = ui.cursors().shown();
  const platform::headlessCursor* cursor = ui.cursors().find(shown);
  ASSERT_NE(cursor, nullptr);
  const DragCursorImage move = *dragCursorImage(moveCursor);
  EXPECT_EQ(cursor->instance,
            static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(editLibraryModule())));
  EXPECT_EQ(cursor->width, 32);
  EXPECT_EQ(cursor->height, 32);
  EXPECT_EQ(cursor->andPlane, move.andPlane);
  EXPECT_EQ(cursor->xorPlane, move.xorPlane);
  ui.post(handle, buttonUp, 0, 42 << 16 | 60); // past the end of row 2
  CVX_XGI::xgi_ProcessEvents(2, 1);
  EXPECT_EQ(ui.cursors().shown(), 32513u); // the system's text cursor
  EXPECT_EQ(ui.cursors().find(shown), nullptr);
  EXPECT_EQ(text(), u"\ncdab"); // the drop moved "ab"
}

TEST_F(EditorInTheLibrary, ASearchThatFindsNothingShowsTheNoteBox) {
  CVX_EDIT::edit_SearchAgain(window, u"zz");
  EXPECT_EQ(ui.log().back(), "messagebox 0x100 0x2040 \"Note\" \"Search string not found: 'zz'\"");
  const std::size_t logged = ui.log().size();
  CVX_EDIT::edit_SearchAgain(window, u"cd"); // found: no box
  EXPECT_EQ(std::count_if(ui.log().begin() + static_cast<std::ptrdiff_t>(logged), ui.log().end(),
                          [](const std::string& line) { return line.rfind("messagebox", 0) == 0; }),
            0);
}

TEST_F(EditorInTheLibrary, TheContextMenuPopsUpAndItsCommandRuns) {
  type(u"x");
  ASSERT_EQ(text(), u"abx\ncd");
  ui.system().popupMenuAnswer = 9060; // Undo
  ui.post(handle, nativeRightButtonUp, 0, 20 << 16 | 10);
  CVX_XGI::xgi_ProcessEvents(2, 1);
  ASSERT_EQ(ui.popupsShown().size(), 1u);
  const platform::headlessUi::shownPopup& shown = ui.popupsShown()[0];
  EXPECT_EQ(shown.at.x, 10);
  EXPECT_EQ(shown.at.y, 20);
  EXPECT_EQ(shown.owner, handle);
  ASSERT_EQ(shown.items.size(), 16u);
  EXPECT_EQ(shown.items[0].text, u"&Undo");
  EXPECT_EQ(shown.items[0].state, 0u);   // something to undo
  EXPECT_EQ(shown.items[1].state, 0x1u); // nothing to redo: greyed
  EXPECT_EQ(shown.items[2].state, 0x800u);
  EXPECT_EQ(shown.items[15].id, 9085);
  EXPECT_EQ(text(), u"ab\ncd"); // the chosen Undo ran
  EXPECT_EQ(ui.menus().liveMenus(), 0u);
  // A greyed item cannot be chosen.
  ui.system().popupMenuAnswer = 9066; // Delete, without a selection
  ui.post(handle, nativeRightButtonUp, 0, 0);
  CVX_XGI::xgi_ProcessEvents(2, 1);
  EXPECT_EQ(ui.popupsShown().size(), 2u);
  EXPECT_EQ(text(), u"ab\ncd");
}

} // namespace
} // namespace cvx::edit::test
