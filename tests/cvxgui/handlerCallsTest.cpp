// Handler calls through the real kernel: a handler that returns is handled with its result, one
// that fails or raises is not handled, and the kernel's chains are as before after each call.
#include "cvxgui/handlerCalls.h"

#include "cvxgui/guiExports.h"
#include "cvxgui/libraryState.h"
#include "cvxkern/engine.h"
#include "cvxkern/errors.h"
#include "platform/windowing/headlessUi.h"

#include <gtest/gtest.h>

extern "C" void gui_handler_kindTimesTen();
extern "C" void gui_handler_fails();
extern "C" void gui_handler_raises();
extern "C" [[noreturn]] void gui_raiseFromHandler() {
  cvx::kernel::RunTimeError(1234);
}

namespace cvx::gui::test {
namespace {

TEST(HandlerCalls, HandledFailedAndRaised) {
  struct row {
    const char* what;
    const void* code;
    bool nativeSend;
    int notHandled;
    long result;
  };
  const row rows[] = {
      {"returns", reinterpret_cast<const void*>(&gui_handler_kindTimesTen), false, 0, 220},
      {"fails", reinterpret_cast<const void*>(&gui_handler_fails), false, 1, 0},
      {"raises", reinterpret_cast<const void*>(&gui_handler_raises), false, 1, 0},
      {"no code", nullptr, false, 1, 0},
      {"during a native send", reinterpret_cast<const void*>(&gui_handler_kindTimesTen), true, 1, 0},
  };
  for (const auto& r : rows) {
    const std::uint32_t pointsBefore = kernel::GetBackTrackPoints();
    CVX_XGI::event_struct event{22, {901}};
    const CVX_XGI::RAVAVE_EHANDLER_STRUCT handler{r.code, nullptr};
    int notHandled = -1;
    setNativeSendInProgress(r.nativeSend);
    const long result = CVX_XGI::XZBL_DirectCallHandler(0x100, &event, &handler, &notHandled);
    setNativeSendInProgress(false);
    EXPECT_EQ(notHandled, r.notHandled) << r.what;
    EXPECT_EQ(result, r.result) << r.what;
    EXPECT_EQ(kernel::GetBackTrackPoints(), pointsBefore) << r.what;
  }
}

TEST(HandlerCalls, ACloseRequestThatIsNotHandledClosesTheWindow) {
  platform::headlessUi ui;
  useWindowService(&ui);
  state() = libraryState{};
  CVX_XGI::xgi_InitNoTaskWindow();
  struct row {
    const char* what;
    const void* code;
    bool stillOpen;
  };
  const row rows[] = {
      {"handled", reinterpret_cast<const void*>(&gui_handler_kindTimesTen), true},
      {"failed", reinterpret_cast<const void*>(&gui_handler_fails), false},
      {"raised", reinterpret_cast<const void*>(&gui_handler_raises), false},
  };
  for (const auto& r : rows) {
    const CVX_XGI::RAVAVE_EHANDLER_STRUCT handler{r.code, nullptr};
    const CVX_XGI::rect_struct rect{1, 2, 30, 40};
    const CVX_XGI::menu_struct noMenu{3, 0};
    const std::uint32_t pointsBefore = kernel::GetBackTrackPoints();
    const long window = CVX_XGI::win_Create(2, &rect, u"w", &noMenu, 0, nullptr, &handler, 77);
    ASSERT_NE(window, 0) << r.what;
    const CVX_XGI::_win_data* record = CVX_XGI::XZBL_GetWinData(window);
    EXPECT_EQ(record->valid, 1u) << r.what;
    EXPECT_EQ(record->data, 77u) << r.what;
    EXPECT_EQ(record->winType, 2) << r.what;
    EXPECT_EQ(record->style, 0x50000000u) << r.what;                                    // visible child
    EXPECT_EQ(ui.controlId(static_cast<platform::windowHandle>(window)), 3u) << r.what; // the menu kind
    // A user event comes back with the handler's result: kind 28 times ten when handled.
    EXPECT_EQ(ui.send(static_cast<platform::windowHandle>(window), 0xC00F, 1, 2), r.stillOpen ? 280 : 0)
        << r.what;
    ui.send(static_cast<platform::windowHandle>(window), 16, 0, 0);
    EXPECT_EQ(ui.isWindow(static_cast<platform::windowHandle>(window)), r.stillOpen) << r.what;
    EXPECT_EQ(kernel::GetBackTrackPoints(), pointsBefore) << r.what;
    if (r.stillOpen) ui.destroyWindow(static_cast<platform::windowHandle>(window));
    EXPECT_EQ(CVX_XGI::XZBL_GetWinData(window)->valid, 0u) << r.what; // the record went with the window
  }
  useWindowService(nullptr);
  state() = libraryState{};
}

} // namespace
} // namespace cvx::gui::test
