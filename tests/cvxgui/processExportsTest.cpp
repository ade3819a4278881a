// Starting other programs: a real child's exit code, the watcher's single end message, and the
// refusal of handles whose program has ended.
#include "cvxgui/libraryState.h"
#include "exportCalls.h"
#include "headlessLibraryTest.h"
#include "platform/windowing/headlessUi.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace cvx::gui::test {
namespace {

// Errors are raised as exceptions so that a refusal can be caught and its code compared.
class ProcessExports : public headlessLibraryTest {
protected:
  void SetUp() override {
    headlessLibraryTest::SetUp();
    raiseByThrowing();
  }
  // Gives 0 when nothing was raised, so a call that wrongly succeeds fails the comparison with a
  // real code.
  int raisedCode(const std::function<void()>& call) {
    try {
      call();
    } catch (const raisedError& e) {
      return e.code;
    }
    return 0;
  }
  // The empty name inside decltype is never evaluated; it only names the type, and the lookup is
  // done by the initializer with the decorated name.
  decltype(bound<int STDCALL(const char16_t*, const char16_t*)>("")) run =
      bound<int STDCALL(const char16_t*, const char16_t*)>("?xgi_RunProcess@CVX_XGI@@YGHPBG0@Z");
  decltype(bound<long STDCALL(long, const char16_t*, const char16_t*, int)>("")) create =
      bound<long STDCALL(long, const char16_t*, const char16_t*, int)>(
          "?xgi_CreateProcess@CVX_XGI@@YGJJPBG0H@Z");
};

TEST_F(ProcessExports, RunProcessGivesTheChildsExitCode) {
  EXPECT_EQ(run(u"/bin/sh", u"-c \"exit 3\""), 3);
  EXPECT_EQ(run(u"/bin/sh", u"-c \"exit 259\""), 3); // 259 is 3 to the system: no endless wait
  EXPECT_EQ(run(u"/bin/sh", u"-c true"), 0);
  // A program that cannot be started raises, so it cannot be mistaken for a child's exit code.
  EXPECT_EQ(raisedCode([&] { run(u"/nonexistent/program", u""); }), 6171);
}

TEST_F(ProcessExports, WatcherReportsTheEndOnce) {
  int ends = 0;
  std::uint32_t reported = 0;
  // The parent is a bare window whose procedure counts the end messages and keeps the process
  // handle carried in the last parameter.
  ui.registerClass(u"parentClass", 0,
                   [&](platform::windowHandle w, std::uint32_t m, std::uint32_t wp, std::uint32_t lp) {
                     if (m == 0xC000) {
                       ++ends;
                       reported = lp;
                     }
                     return ui.defaultProcedure(w, m, wp, lp);
                   });
  const platform::windowHandle parent = ui.createWindow({u"parentClass", u"", 0, 0, {}, 0, 0, 0});
  const long handle = create(static_cast<long>(parent), u"/bin/sh", u"-c \"exit 3\"", 16);
  ASSERT_GT(handle, 0);
  // The child runs in real time but the watcher's timer follows the headless clock, so each turn
  // sleeps 10 ms and moves that clock on by 100. After 300 turns, some three seconds of sleeping,
  // the test gives up.
  for (int tick = 0; tick < 300 && ends == 0; ++tick) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ui.advanceClock(100);
    platform::nativeMessage m;
    while (ui.nextMessage(m)) ui.dispatch(m);
  }
  for (int tick = 0; tick < 5; ++tick) { // later ticks report nothing more
    ui.advanceClock(100);
    platform::nativeMessage m;
    while (ui.nextMessage(m)) ui.dispatch(m);
  }
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(reported, static_cast<std::uint32_t>(handle));
  auto close = bound<void STDCALL(long)>("?xgi_CloseProcess@CVX_XGI@@YGXJ@Z");
  EXPECT_EQ(raisedCode([&] { close(handle); }), 6172); // the record went with the report
  EXPECT_EQ(raisedCode([&] { close(0); }), 6172);
}

TEST_F(ProcessExports, StartsWithoutParentAndRefusals) {
  // Without a parent the last argument decides: 11 starts the program and gives -1 instead of a
  // handle, while 12 is refused with 6010.
  EXPECT_EQ(create(0, u"/bin/sh", u"-c true", 11), -1);
  EXPECT_EQ(raisedCode([&] { create(0, u"/bin/sh", u"-c true", 12); }), 6010);
  // After this call the same 12 is accepted and also gives -1. A program that does not exist still
  // raises 6171, so only the argument check is affected.
  bound<void STDCALL(int)>("?xgi_ArgValidation@CVX_XGI@@YGXH@Z")(1);
  EXPECT_EQ(create(0, u"/bin/sh", u"-c true", 12), -1);
  EXPECT_EQ(raisedCode([&] { create(0, u"/nonexistent/program", u"", 16); }), 6171);
}

} // namespace
} // namespace cvx::gui::test
