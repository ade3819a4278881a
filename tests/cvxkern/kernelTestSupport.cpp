// Implements the helpers of kernelTestSupport.h.
#include "kernelTestSupport.h"

#include <gtest/gtest.h>
#include <pthread.h>

extern "C" void fault_x87DivideByZero();

namespace cvx::kernel::test {
namespace {

// A missing name fails the test without ending it: the null goes into the table and the remaining
// names are still looked up, so one run lists each name that is absent.
const void* bound(const char* name) {
  const void* address = findKernelExport(name);
  EXPECT_NE(address, nullptr) << name;
  return address;
}

// Lives in the frame of resumedAroundBody, above runBehindPoint, so a value written on the resumed
// pass is still there when RunInTrap returns.
struct PointRun {
  void (*body)(void*);
  void* argument;
  bool resumed;
};

// StackBTrack leaves its point on this frame, below the stack pointer the compiler knows; the
// alloca makes the compiler restore the stack pointer from the frame pointer on return.
__attribute__((noinline)) void runBehindPoint(void* r) {
  auto* run = static_cast<PointRun*>(r);
  // The size comes from a run-time value (16 on the first pass, while resumed is false), which
  // keeps it from being a constant the compiler could fold into a fixed frame. The volatile write
  // below keeps the block from being dropped as unused.
  volatile char* scratch = static_cast<volatile char*>(__builtin_alloca(16 + run->resumed));
  scratch[0] = 0;
  // False when the point is made, true when a failure comes back to it, so the body runs on the
  // first pass only.
  if (StackBTrack()) {
    run->resumed = true;
    return;
  }
  run->body(run->argument);
}

} // namespace

bool resumedAroundBody(void (*body)(void*), void* argument, trapInfo_interface** error) {
  PointRun run{body, argument, false};
  *error = RunInTrap(runBehindPoint, &run);
  return run.resumed;
}

const EngineRoutines& engineRoutines() {
  // The initialisers are positional, so their order has to match the members of EngineRoutines.
  // They run once, on the first call.
  static const EngineRoutines routines{
      bound("?Stkb2@Kernel@CVX@@YAXXZ"),
      bound("?Stkb3@Kernel@CVX@@YAXXZ"),
      bound("?StkTrap@Kernel@CVX@@YAXXZ"),
      bound("?Run_Fail@Kernel@CVX@@YAXXZ"),
      bound("?Cut_Ravave@Kernel@CVX@@YAXXZ"),
      bound("?LocalCut2@Kernel@CVX@@YAXPAE@Z"),
      bound("?RemoveTrap@Kernel@CVX@@YAXPAE@Z"),
      bound("?GetBackTrackPoints@Kernel@CVX@@YGIXZ"),
      bound("?StackBTrack@Kernel@CVX@@YA_NXZ"),
      bound("?TrapFail@Kernel@CVX@@YAXPBVtrapInfo_interface@12@@Z"),
      bound("?GetSP@Kernel@CVX@@YAPAEXZ"),
      bound("?JmpReturn1@Kernel@CVX@@YAXXZ"),
      bound("?ErrorExit_Ravave@Kernel@CVX@@YAXXZ"),
      bound("?StackBTrack3@Kernel@CVX@@YG_NPAPAX@Z"),
      bound("?GetTrapTop@Kernel@CVX@@YGQAVTBackTrackBlock@12@XZ"),
      bound("?StackTrap@Kernel@CVX@@YAPAVtrapInfo_interface@12@XZ"),
      bound("?CutBackTrack@Kernel@CVX@@YAXPAE@Z"),
      bound("?GetBackTrack@Kernel@CVX@@YAPAEXZ"),
      bound("?Succeed_Ravave@Kernel@CVX@@YAXXZ"),
      bound("?AllocTemp@Kernel@CVX@@YGPAXI@Z"),
  };
  return routines;
}

void runOnThread(std::size_t stackSize, const std::function<void()>& body) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, stackSize);
  pthread_t thread;
  // Without captures the lambda converts to the plain function pointer pthread_create takes. The
  // body arrives by address, which stays valid because the caller waits in pthread_join.
  auto start = [](void* argument) -> void* {
    ThreadAttachCurrent();
    (*static_cast<const std::function<void()>*>(argument))();
    ThreadDetachCurrent();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, start, const_cast<std::function<void()>*>(&body)), 0);
  pthread_attr_destroy(&attributes);
  pthread_join(thread, nullptr);
}

bool x87ExceptionsAreRaised() {
  // The probe runs once and its answer is kept for later calls. The fninit clears the
  // divide-by-zero state the probe may leave in the FPU, which could otherwise disturb later x87
  // code on this thread.
  static const bool raised = [] {
    trapInfo_interface* error = RunInTrap([](void*) { fault_x87DivideByZero(); }, nullptr);
    asm volatile("fninit");
    return error != nullptr;
  }();
  return raised;
}

} // namespace cvx::kernel::test
