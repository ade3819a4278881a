// Queries and simple actions on existing windows, read back from the window model: rectangles,
// parents (a dialog's is its owner), texts with their line ends, controls by identifier, child
// windows and dialogs, focus, capture, invalidation, moving and destruction.
#include "cvxgui/guiExports.h"
#include "cvxgui/libraryState.h"
#include "cvxkern/engine.h"
#include "exportCalls.h"
#include "headlessLibraryTest.h"
#include "platform/windowing/headlessUi.h"

#include <gtest/gtest.h>

namespace cvx::gui::test {
namespace {

using platform::windowHandle;

// Runs the call under the kernel's containment and is true just for the failed end. The lambda
// captures nothing so that it can serve as a plain function pointer, and the callable travels
// through the void pointer.
bool fails(const std::function<void()>& call) {
  return kernel::RunContained([](void* p) { (*static_cast<const std::function<void()>*>(p))(); },
                              const_cast<std::function<void()>*>(&call)) ==
         static_cast<int>(kernel::ContainedEnd::failed);
}

// Cells with tag 1 carry a window; another tag, or a null pointer, ends the walk, so a null list
// gives an empty vector.
std::vector<long> windowsOf(const CVX_XGI::winlist_struct* list) {
  std::vector<long> windows;
  for (; list && list->tag == 1; list = list->next) windows.push_back(list->value);
  return windows;
}

// A modeless dialog "" without items.
alignas(4) const std::uint8_t emptyDialog[] = {0x00, 0x00, 0xC0, 0x90, 0,    0, 0, 0, 0, 0, 0, 0,
                                               0,    0,    0x64, 0,    0x28, 0, 0, 0, 0, 0, 0, 0};

class WindowQueries : public headlessLibraryTest {
protected:
  // Builds a chain three deep, top holding inner and inner holding deeper, so a test can tell a
  // child from a grandchild. The error handler goes in before the first library call, so that an
  // error raised here is thrown too.
  void SetUp() override {
    headlessLibraryTest::SetUp();
    raiseByThrowing();
    CVX_XGI::xgi_InitNoTaskWindow();
    top = child(0, {1, 2, 30, 40});
    inner = child(top, {5, 5, 10, 10});
    deeper = child(inner, {0, 0, 1, 1});
  }
  long child(long parent, CVX_XGI::rect_struct rect) {
    const CVX_XGI::menu_struct noMenu{3, 0};
    return CVX_XGI::win_Create(2, &rect, u"", &noMenu, parent, nullptr, nullptr, 0);
  }
  long dialogOf(long owner) {
    return CVX_XGI::win_CreateDynDialog(owner, CVX_XGI::XZBL_GetWindefFromTemplate(emptyDialog), nullptr, 0);
  }
  long top = 0, inner = 0, deeper = 0;
};

TEST_F(WindowQueries, RectanglesParentsAndChildren) {
  const CVX_XGI::rect_struct* client = CVX_XGI::win_GetClientRect(top);
  // Client coordinates start at 0, so the window {1, 2, 30, 40} gives 30 - 1 = 29 and 40 - 2 = 38.
  EXPECT_EQ((std::vector<int>{client->left, client->top, client->right, client->bottom}),
            (std::vector<int>{0, 0, 29, 38}));
  EXPECT_EQ(CVX_XGI::win_GetParent(inner), top);
  const long desktop = static_cast<long>(ui.desktopWindow());
  EXPECT_EQ(CVX_XGI::win_GetParent(desktop), desktop);
  // The list goes below the direct children: deeper belongs to inner, yet it is listed for top.
  EXPECT_EQ(windowsOf(CVX_XGI::win_GetChildWindows(top)), (std::vector<long>{inner, deeper}));
  const long first = dialogOf(top), second = dialogOf(top), unowned = dialogOf(0);
  EXPECT_EQ(CVX_XGI::win_GetParent(first), top); // a dialog's owner
  EXPECT_EQ(CVX_XGI::win_GetParent(unowned), 0);
  // The newest dialog comes first, and the one without an owner is left out.
  EXPECT_EQ(windowsOf(CVX_XGI::win_GetListDialogs(top)), (std::vector<long>{second, first}));
  EXPECT_TRUE(windowsOf(CVX_XGI::win_GetListDialogs(deeper)).empty());
  CVX_XGI::win_Destroy(second);
  EXPECT_EQ(windowsOf(CVX_XGI::win_GetListDialogs(top)), (std::vector<long>{first}));
  // Initialising without a task window leaves its handle at 0.
  EXPECT_EQ(CVX_XGI::xgi_GetTaskWin(), 0);
  const std::function<void()> needsTaskWindow = [] { CVX_XGI::tryGetWindowObject(0x100); };
  EXPECT_TRUE(fails(needsTaskWindow)); // no handler object
  // 0x7777 stands for a handle no window has; the export raises 6000 for it, whereas the missing
  // handler object above ends in a plain failure.
  EXPECT_EQ(raisedBy([&] { CVX_XGI::win_GetChildWindows(0x7777); }).code, 6000);
}

TEST_F(WindowQueries, TextsWithTheirLineEnds) {
  CVX_XGI::win_SetText(top, u"a\nb");
  EXPECT_EQ(ui.windowText(static_cast<windowHandle>(top)), u"a\r\nb");
  EXPECT_EQ(std::u16string(CVX_XGI::win_GetText(top)), u"a\nb");
  // Written straight into the model, past the export, to show that an empty native text reads back
  // as an empty string and raises nothing.
  ui.setWindowText(static_cast<windowHandle>(top), u"");
  EXPECT_EQ(std::u16string(CVX_XGI::win_GetText(top)), u"");
  EXPECT_EQ(raisedBy([&] { CVX_XGI::win_GetText(0x7777); }).text, u"win_GetText: Window handle is invalid");
  EXPECT_EQ(raisedBy([&] { CVX_XGI::win_SetText(0x7777, u""); }).text,
            u"win_SetText: Window handle is invalid");
}

TEST_F(WindowQueries, ControlsByIdentifier) {
  const CVX_XGI::rect_struct rect{0, 0, 5, 5};
  const long button = CVX_XGI::win_CreateControl(8, &rect, u"", top, nullptr, 12);
  EXPECT_EQ(CVX_XGI::win_GetCtlHandle(top, 12), button);
  EXPECT_EQ(CVX_XGI::win_GetCtlId(button), 12);
  EXPECT_EQ(raisedBy([&] { CVX_XGI::win_GetCtlHandle(top, 13); }).code, 6316);
  // Made directly in the model with its numeric fields at zero, so it has no identifier to return
  // and 6310 is raised.
  const long noId = static_cast<long>(ui.createWindow({u"STATIC", u"", 0, 0, {}, 0, 0, 0}));
  EXPECT_EQ(raisedBy([&] { CVX_XGI::win_GetCtlId(noId); }).code, 6310);
}

TEST_F(WindowQueries, FocusCaptureInvalidationAndMoving) {
  // With no focus set yet the query fails; it does not return 0.
  EXPECT_TRUE(fails([] { CVX_XGI::win_GetFocus(); }));
  CVX_XGI::win_SetFocus(inner);
  EXPECT_EQ(CVX_XGI::win_GetFocus(), inner);
  const long dialog = dialogOf(top);
  CVX_XGI::win_SetFocus(dialog);
  EXPECT_EQ(state().taskData.words[47], static_cast<std::uint32_t>(dialog)); // the current dialog
  CVX_XGI::win_Destroy(dialog);
  // The word is cleared with the dialog, so it does not keep the handle of a destroyed window.
  EXPECT_EQ(state().taskData.words[47], 0u);
  CVX_XGI::win_CaptureMouse(inner);
  EXPECT_EQ(ui.capture(), static_cast<windowHandle>(inner));
  CVX_XGI::win_ReleaseMouse();
  EXPECT_EQ(ui.capture(), 0u);
  const CVX_XGI::rect_struct area{1, 2, 3, 4};
  CVX_XGI::win_Invalidate_0(top);
  // The expected lines spell out top's handle as 0x100, so they depend on the handle SetUp's first
  // window receives.
  EXPECT_EQ(ui.log().back(), "invalidate 0x100 all erase");
  CVX_XGI::win_Invalidate_1(top, &area);
  EXPECT_EQ(ui.log().back(), "invalidate 0x100 1,2,3,4 erase");
  const CVX_XGI::rect_struct to{7, 8, 17, 28};
  CVX_XGI::win_Move(inner, &to);
  // The rectangle holds edges, not a size, and is relative to the parent: bottom is 28 as given,
  // without top's own offset of 2.
  EXPECT_EQ(ui.windowRect(static_cast<windowHandle>(inner)).bottom, 28);
  EXPECT_EQ(raisedBy([&] { CVX_XGI::win_Move(static_cast<long>(ui.desktopWindow()), &to); }).code, 6001);
  CVX_XGI::win_Destroy(inner);
  // Destroying inner takes its child deeper along.
  EXPECT_FALSE(ui.isWindow(static_cast<windowHandle>(inner)));
  EXPECT_FALSE(ui.isWindow(static_cast<windowHandle>(deeper)));
  EXPECT_EQ(raisedBy([&] { CVX_XGI::win_Destroy(static_cast<long>(ui.desktopWindow())); }).code, 6001);
}

TEST_F(WindowQueries, RectangleArithmeticThroughTheExports) {
  // The two squares share just the corner point 10,10, so the intersection is a rectangle without
  // extent there, not an error.
  const CVX_XGI::rect_struct a{0, 0, 10, 10}, b{10, 10, 20, 20};
  const CVX_XGI::rect_struct* meet = CVX_XGI::rect_Intersect(&a, &b);
  EXPECT_EQ((std::vector<int>{meet->left, meet->top, meet->right, meet->bottom}),
            (std::vector<int>{10, 10, 10, 10}));
  const CVX_XGI::pnt_struct corner{10, 10}, outside{11, 0};
  // Yes-or-no exports answer by succeeding or failing. The lower right corner still counts as
  // inside, while x = 11 is one past the edge.
  EXPECT_FALSE(fails([&] { CVX_XGI::rect_PntInside(&a, &corner); }));
  EXPECT_TRUE(fails([&] { CVX_XGI::rect_PntInside(&a, &outside); }));
  EXPECT_TRUE(fails([&] { CVX_XGI::rect_IsEmpty(&a); }));
  const CVX_XGI::wsflags_struct end{2, 0, nullptr}, frame{1, 3, &end};
  const CVX_XGI::rect_struct* client = CVX_XGI::rect_GetClient(&frame, 0, &b);
  EXPECT_EQ(client->left, 10 + 3 + 1); // the model's dialog frame is 3 x 6, grown by 1 without caption
  EXPECT_EQ(client->top, 10 + 6 + 1);
}

} // namespace
} // namespace cvx::gui::test
