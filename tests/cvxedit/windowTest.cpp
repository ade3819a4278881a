// One editor in a window of the headless window model, through the GUI library: created with
// edit_Create (its e_Create reaches the handler entry in the compiled convention), typed to
// with posted character messages pumped by xgi_ProcessEvents, read back, and released when
// its window goes.
#include "cvxedit/editExports.h"
#include "cvxedit/editorContext.h"
#include "cvxedit/searchDialogWindows.h"
#include "cvxgui/guiExports.h"
#include "cvxgui/libraryState.h"
#include "platform/windowing/headlessUi.h"

#include <gtest/gtest.h>

namespace cvx::edit::test {
namespace {

constexpr std::uint32_t nativeCharMessage = 0x102, nativeCommandMessage = 0x111;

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
  CVX_XGI::xgi_ProcessEvents(1, 0);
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
  CVX_XGI::xgi_ProcessEvents(1, 0);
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

} // namespace
} // namespace cvx::edit::test
