// Cursor numbers of library windows, hiding the cursor until the mouse moves, the mouse position in
// client coordinates, and the caret with its remembered position and size.
#include "cvxgui/guiExports.h"
#include "cvxgui/libraryState.h"
#include "exportCalls.h"
#include "headlessLibraryTest.h"
#include "platform/windowing/headlessUi.h"

#include <gtest/gtest.h>

namespace cvx::gui::test {
namespace {

using platform::windowHandle;

class Cursors : public headlessLibraryTest {
protected:
  void SetUp() override {
    headlessLibraryTest::SetUp();
    raiseByThrowing();
    CVX_XGI::xgi_InitNoTaskWindow();
    const CVX_XGI::rect_struct outer{100, 50, 300, 250}, inner{10, 20, 60, 70};
    const CVX_XGI::menu_struct noMenu{3, 0};
    top = CVX_XGI::win_Create(2, &outer, u"", &noMenu, 0, nullptr, nullptr, 0);
    window = CVX_XGI::win_Create(2, &inner, u"", &noMenu, top, nullptr, nullptr, 0);
  }
  std::vector<std::string> linesFrom(std::size_t mark) const {
    return {ui.log().begin() + static_cast<std::ptrdiff_t>(mark), ui.log().end()};
  }
  long top = 0, window = 0;
};

TEST_F(Cursors, NumbersOfTheWindow) {
  EXPECT_EQ(CVX_XGI::cursor_Get(window), 1); // a new window shows the arrow
  CVX_XGI::cursor_Set(window, 11, 0);
  EXPECT_EQ(CVX_XGI::cursor_Get(window), 11);
  EXPECT_EQ(ui.cursors().shown(), 0u); // not shown until asked
  CVX_XGI::cursor_Set(window, 3, 1);
  EXPECT_EQ(ui.cursors().shown(), 32513u); // the I-beam at once
  CVX_XGI::cursor_Set(window, -4, 1);
  EXPECT_EQ(ui.cursors().shown(), 32512u); // any other number below 12: the arrow
  CVX_XGI::cursor_Set(window, 3, 0);
  // A cursor resource that cannot be found leaves the record as it was.
  EXPECT_EQ(raisedBy([&] { CVX_XGI::cursor_Set(window, 12, 1); }).code, 6051);
  EXPECT_EQ(CVX_XGI::cursor_Get(window), 3);
  EXPECT_EQ(CVX_XGI::XZBL_GetWinData(window)->cursorHandle, 0u);
  CVX_XGI::cursor_SetWait();
  EXPECT_EQ(ui.cursors().shown(), 32514u);
  CVX_XGI::cursor_SetArrow();
  EXPECT_EQ(ui.cursors().shown(), 32512u);
  const long button = static_cast<long>(ui.createWindow({u"BUTTON", u"", 0, 0, {}, 0, 0, 0}));
  EXPECT_EQ(raisedBy([&] { CVX_XGI::cursor_Set(button, 1, 0); }).text,
            u"cursor_Set: Unsupported window type");
  EXPECT_EQ(raisedBy([&] { CVX_XGI::cursor_Get(button); }).code, 6001);
}

TEST_F(Cursors, HiddenUntilTheMouseMoves) {
  CVX_XGI::cursor_Hide();
  CVX_XGI::cursor_Hide(); // the second does nothing
  EXPECT_EQ(ui.cursorCounter(), -1);
  ui.send(static_cast<windowHandle>(window), 0x200, 0, 0); // WM_MOUSEMOVE
  EXPECT_EQ(ui.cursorCounter(), 0);
  ui.send(static_cast<windowHandle>(window), 0x200, 0, 0);
  EXPECT_EQ(ui.cursorCounter(), 0);
}

TEST_F(Cursors, MousePositionInClientCoordinates) {
  ui.system().mouse = {105, 60};
  const CVX_XGI::pnt_struct* at = CVX_XGI::cursor_GetPos(window);
  EXPECT_EQ(at->x, -5); // left of the client area
  EXPECT_EQ(at->y, -10);
  EXPECT_EQ(raisedBy([&] { CVX_XGI::cursor_GetPos(0x7777); }).code, 6000);
}

TEST_F(Cursors, TheCaret) {
  std::size_t mark = ui.log().size();
  CVX_XGI::caret_Set(window, 10, 30, 2, 16);
  EXPECT_EQ(linesFrom(mark),
            (std::vector<std::string>{"caret 0x101 2 16", "caretpos 10 14", "showcaret 0x101"}));
  EXPECT_EQ(CVX_XGI::XZBL_GetWinData(window)->caretPos[1], 30);
  mark = ui.log().size();
  CVX_XGI::caret_Size(window, 3, 12); // without the focus: only recorded
  EXPECT_TRUE(linesFrom(mark).empty());
  EXPECT_EQ(CVX_XGI::XZBL_GetWinData(window)->caretSize[0], 3);
  ui.setFocus(static_cast<windowHandle>(window));
  mark = ui.log().size();
  CVX_XGI::caret_Size(window, 4, 8); // with the focus: made again at the same place
  EXPECT_EQ(linesFrom(mark), (std::vector<std::string>{"destroycaret", "caret 0x101 4 8", "caretpos 10 14",
                                                       "showcaret 0x101"}));
  CVX_XGI::caret_Off(top); // the thread's caret, whatever window is named
  platform::nativePoint at;
  EXPECT_FALSE(ui.caretPosition(at));
  EXPECT_EQ(raisedBy([&] { CVX_XGI::caret_Set(0x7777, 0, 0, 1, 1); }).text,
            u"caret_Off: Window handle is invalid");
}

} // namespace
} // namespace cvx::gui::test
