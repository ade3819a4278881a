// The end of a program started by xgi_CreateProcess, heard by the parent window's handler through
// the real kernel: exactly one e_endapplication carrying the process handle, however long the
// watcher keeps ticking afterwards.
#include "cvxgui/core/events.h"
#include "cvxgui/guiExports.h"
#include "cvxgui/libraryState.h"
#include "eventRecorder.h"
#include "headlessLibraryTest.h"
#include "platform/windowing/headlessUi.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace cvx::gui::test {
namespace {

struct raisedCode {
  int code = 0;
};
void throwRaised(int code, const char16_t*) {
  throw raisedCode{code};
}

class ProcessEnd : public headlessLibraryTest {
protected:
  void SetUp() override {
    headlessLibraryTest::SetUp();
    state().errorHandler = &throwRaised;
    CVX_XGI::xgi_InitNoTaskWindow();
    current = &events;
  }
  void TearDown() override {
    current = nullptr;
    headlessLibraryTest::TearDown();
  }
  // Moves the clock on by the watcher's period and dispatches what is queued.
  void tick() {
    ui.advanceClock(100);
    platform::nativeMessage m;
    while (ui.nextMessage(m)) ui.dispatch(m);
  }
  const CVX_XGI::RAVAVE_EHANDLER_STRUCT handler{reinterpret_cast<const void*>(&gui_handler_records), nullptr};
  recorder events;
};

TEST_F(ProcessEnd, TheParentsHandlerHearsTheEndOnce) {
  const CVX_XGI::rect_struct rect{0, 0, 100, 80};
  const CVX_XGI::menu_struct noMenu{3, 0};
  const CVX_XGI::wsflags_struct noFlags{2, 0, nullptr};
  const long parent = CVX_XGI::win_Create(1, &rect, u"", &noMenu, static_cast<long>(ui.desktopWindow()),
                                          &noFlags, &handler, 0);
  std::vector<std::uint32_t> ended; // the process handles of the e_endapplication events
  events.action = [&](long window, const CVX_XGI::event_struct& event) {
    if (window == parent && event.kind == static_cast<std::uint32_t>(eventKind::endApplication))
      ended.push_back(event.payload[0]);
  };
  const long process = CVX_XGI::xgi_CreateProcess(parent, u"/bin/sh", u"-c \"exit 3\"", 16);
  ASSERT_GT(process, 0);
  for (int wait = 0; wait < 300 && ended.empty(); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    tick();
  }
  for (int more = 0; more < 5; ++more) tick();
  EXPECT_EQ(ended, (std::vector<std::uint32_t>{static_cast<std::uint32_t>(process)}));
}

} // namespace
} // namespace cvx::gui::test
