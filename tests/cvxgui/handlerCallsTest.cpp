// Handler calls through the real kernel: a handler that returns is handled with its result, one
// that fails or raises is not handled, and the kernel's chains are as before after each call.
#include "cvxgui/handlerCalls.h"

#include "cvxgui/guiExports.h"
#include "cvxkern/engine.h"
#include "cvxkern/errors.h"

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

} // namespace
} // namespace cvx::gui::test
