// Monitors, dynamic binding and the custom output thread through the exports bound by name:
// exact sums of concurrent increments, a guarded entry that waits for its guard while the mutex
// is free (handed over through the platform's count of waiting threads, never by sleeping),
// recursive entry and the 331 of a release by a non-owner, LoadProcAddress with its 15 and 16
// texts, and the debugger output of CustomOutputThread.
#include "cvxrun/monitorExports.h"
#include "platform/debuggerOutput.h"
#include "platform/monitorSync.h"
#include "runtimeCore/typeDescriptorBuilder.h"
#include "runtimeTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace cvx::runtime::test {
namespace {

using Handle = void*;

using Create = Handle CVX_STDCALL();
using Use = void CVX_STDCALL(Handle);
using CreateGuard = Handle CVX_STDCALL(std::uint32_t);
using Signal = void CVX_STDCALL(Handle, std::uint32_t);
using EnterGuarded = void CVX_STDCALL(Handle, Handle);

// Binds the monitor exports with their stdcall types. Booleans cross this interface as 1 for false
// and 2 for true, which is why the tests pass those numbers to createGuard and setSignaled.
class MonitorApiFixture : public ::testing::Test {
protected:
  Create* createMonitor = exported<Create>("?createMonitor@RunTime@CVX@@YGPAXXZ");
  Use* enter = exported<Use>("?enterMonitor@RunTime@CVX@@YGXPAX@Z");
  Use* leave = exported<Use>("?leaveMonitor@RunTime@CVX@@YGXPAX@Z");
  CreateGuard* createGuard =
      exported<CreateGuard>("?createEntryGuard@RunTime@CVX@@YGPAXW4boolean@_builtIn_class@@@Z");
  Signal* setSignaled = exported<Signal>("?setSignaled@RunTime@CVX@@YGXPAXW4boolean@_builtIn_class@@@Z");
  EnterGuarded* enterGuarded = exported<EnterGuarded>("?enterGuardedMonitor@RunTime@CVX@@YGXPAX0@Z");
};

TEST_F(MonitorApiFixture, ConcurrentIncrementsGiveTheExactSum) {
  const Handle monitor = createMonitor();
  // The guard starts signaled and nothing resets it, so guarded entries are held back only by the
  // mutex.
  const Handle guard = createGuard(2);
  // Deliberately not atomic: the sum is exact only if the monitor excludes the other threads
  // during each read and write.
  std::uint32_t counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 100000; ++i) {
        // Threads 1 and 3 enter through the guard and 0 and 2 directly, so both kinds of entry
        // must exclude each other on the same monitor. Four threads of 100000 rounds give 400000.
        if (t % 2)
          enterGuarded(monitor, guard);
        else
          enter(monitor);
        counter = counter + 1;
        leave(monitor);
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(counter, 400000u);
}

TEST_F(MonitorApiFixture, GuardedEntryWaitsForItsGuard) {
  const Handle monitor = createMonitor();
  const Handle guard = createGuard(1); // created reset
  std::atomic<bool> entered{false};
  // The count covers the platform's waiting threads in general, so the loop below looks for a
  // change from this value instead of assuming zero. It also stops once entered is set, so a guard
  // that lets the thread through fails the test instead of hanging it.
  const std::uint32_t waitingBefore = platform::waitingMonitorThreads();
  std::thread guarded([&] {
    enterGuarded(monitor, guard);
    entered = true;
    leave(monitor);
  });
  while (platform::waitingMonitorThreads() == waitingBefore && !entered) std::this_thread::yield();
  // The mutex is free and the thread waits: only the guard holds it back.
  enter(monitor);
  // Getting through this pair shows that the waiting thread does not hold the mutex; otherwise the
  // entry above would block.
  leave(monitor);
  // Must be checked before the guard is signaled, since afterwards the thread may enter at any
  // moment.
  EXPECT_FALSE(entered);
  setSignaled(guard, 2);
  guarded.join();
  EXPECT_TRUE(entered);
}

TEST_F(MonitorApiFixture, RecursiveEntryAndReleaseByANonOwner) {
  const Handle monitor = createMonitor();
  enter(monitor);
  enter(monitor);
  // Each entry needs its own release. With one missing, the thread below would block on entry and
  // the join would not return.
  leave(monitor);
  leave(monitor);
  std::thread other([&] {
    enter(monitor);
    leave(monitor);
  });
  other.join();
  // All entries have been released by now, so this thread no longer owns the monitor and the extra
  // release raises. 288 is the Windows error for releasing a mutex the caller does not own.
  const TrappedError error = trapped([&] { leave(monitor); });
  EXPECT_EQ(error.code, 331u);
  EXPECT_EQ(error.description, u"API function 'ReleaseMutex' for monitor support failed, GetLastError=288, " +
                                   std::u16string(kernel::GetErrorCodeAsString(288)));
}

using LoadProc = api::Procedure CVX_STDCALL(const char16_t*, const char*, api::Procedure*);

// Export lookup for the module registered below. It knows the single name "answer" and returns its
// own address, a pointer the test can recognize; other names give null.
const void* testModuleExport(std::string_view name) {
  return name == "answer" ? reinterpret_cast<const void*>(&testModuleExport) : nullptr;
}

TEST_F(MonitorApiFixture, LoadProcAddressByModuleName) {
  auto* load = exported<LoadProc>("?LoadProcAddress@RunTime@CVX@@YGP6GHXZQBGQBDPAP6GHXZ@Z");
  api::Procedure stored = nullptr;
  const char* insertSymbol = "?InsertSymbol@RunTime@CVX@@YGPBGQBG@Z";
  // The procedure comes back both as the result and through the last argument, and both must equal
  // the address in the export table.
  EXPECT_EQ(reinterpret_cast<const void*>(load(u"cvxrun", insertSymbol, &stored)),
            exportedAddress(insertSymbol));
  EXPECT_EQ(reinterpret_cast<const void*>(stored), exportedAddress(insertSymbol));
  // Module names match without regard to case and with or without the extension: "CVXKern.DLL"
  // here, "cvxrun" above, and "tools" below for the registered "Tools.dll".
  EXPECT_EQ(reinterpret_cast<const void*>(load(u"CVXKern.DLL", "?Run_Fail@Kernel@CVX@@YAXXZ", &stored)),
            reinterpret_cast<const void*>(&kernel::Run_Fail));
  registerLoadedModule(u"Tools.dll", testModuleExport);
  EXPECT_EQ(reinterpret_cast<const void*>(load(u"tools", "answer", &stored)),
            reinterpret_cast<const void*>(&testModuleExport));
  // The two failures are told apart by code: an unknown module gives 15 with Windows error 126,
  // while a known module lacking the name gives 16 with 127.
  const TrappedError noModule = trapped([&] { load(u"nosuch.dll", "f", &stored); });
  EXPECT_EQ(noModule.code, 15u);
  EXPECT_EQ(noModule.description, u"Error on loading module 'nosuch.dll', GetLastError=126, " +
                                      std::u16string(kernel::GetErrorCodeAsString(126)));
  const TrappedError noFunction = trapped([&] { load(u"cvxrun", "missing", &stored); });
  EXPECT_EQ(noFunction.code, 16u);
  EXPECT_EQ(noFunction.description,
            u"Error on loading predicate 'missing' from module 'cvxrun', GetLastError=127, " +
                std::u16string(kernel::GetErrorCodeAsString(127)));
}

// Kept at namespace level because collect receives nothing but the text and needs a place to store
// it.
std::vector<std::u16string> debuggerLines;
void collect(std::u16string_view text) {
  debuggerLines.emplace_back(text);
}

TEST_F(MonitorApiFixture, CustomOutputThreadWritesTheTermsText) {
  TermArena arena = TermArena::atMachineAddresses();
  TypeDescriptorBuilder types(arena);
  const TermAddress integer = types.library(types.signedDomain(u"integer", 4, INT32_MIN, INT32_MAX));
  const TermAddress list = types.library(types.list(u"integer_list", integer));
  // The thread takes a pointer to two words, the type descriptor and the value. A list cell is {1,
  // head, tail} and the end is {2}, so this value is [1,2].
  const std::uint32_t pair[2] = {list, arena.words({1, 1, arena.words({1, 2, arena.words({2})})})};
  auto* thread = exported<std::uint32_t CVX_STDCALL(void*)>("?CustomOutputThread@RunTime@CVX@@YGKPAX@Z");
  debuggerLines.clear();
  const platform::DebuggerOutputSink previous = platform::setDebuggerOutputSink(collect);
  // Starts nonzero so that the 0 expected below must come from the thread function.
  std::uint32_t result = 1;
  // The join comes before pair leaves scope and before the old sink returns, so the thread can use
  // both until it ends.
  std::thread([&] { result = thread(const_cast<std::uint32_t*>(pair)); }).join();
  platform::setDebuggerOutputSink(previous);
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(debuggerLines, (std::vector<std::u16string>{u"CustomOutput: thread started...", u"[1,2]"}));
}

} // namespace
} // namespace cvx::runtime::test
