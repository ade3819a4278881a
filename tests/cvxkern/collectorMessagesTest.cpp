// The collector's messages: an error message given while a kernel heap call is in the collector
// becomes error 205 when the call returns; hints, and messages outside heap calls, reach only the
// exception log. The messages are given through the collector's own warning procedure, from a
// finaliser that the collector runs inside the kernel's GarbageCollector.
#include "exceptionLogDirectory.h"
#include "kernelTestSupport.h"
#include "platform/textEncoding.h"

#include <gc/gc.h>
#include <gtest/gtest.h>
#include <string>

namespace cvx::kernel::test {
namespace {

struct MessageCase {
  const char* name;
  const char* format; // as the collector passes it
  unsigned long argument;
  bool insideHeapCall;
  const char* raisedDescription; // null: nothing raised
  const char* logLine;
};

const MessageCase* currentCase = nullptr;

void giveMessage() {
  if (!currentCase) return;
  GC_get_warn_proc()(const_cast<char*>(currentCase->format), currentCase->argument);
}

void CVX_STDCALL messageFinalizer(void*) {
  giveMessage();
}

__attribute__((noinline)) void allocateMessengers() {
  for (int i = 0; i < 20; ++i) AllocHeapWithFinalization(16, messageFinalizer);
}

__attribute__((noinline)) void scrubStack() {
  volatile char area[16 * 1024];
  for (auto& c : area) c = 0;
}

class CollectorMessages : public ::testing::TestWithParam<MessageCase> {
protected:
  void SetUp() override {
    directory_.enter();
    SetExceptionLogLevel(1);
  }
  void TearDown() override {
    currentCase = nullptr;
    directory_.leave();
  }
  static std::string logText() { return ExceptionLogDirectory::logText(); }
  ExceptionLogDirectory directory_;
};

TEST_P(CollectorMessages, ReachTheErrorPathOrTheLog) {
  const MessageCase& c = GetParam();
  currentCase = &c;
  trapInfo_interface* error = nullptr;
  if (c.insideHeapCall) {
    // The collector scans conservatively: a stale word may keep every messenger of one round
    // alive, so a case that expects an error gives it a few rounds (each with fresh messengers).
    const int rounds = c.raisedDescription ? 4 : 1;
    for (int round = 0; round < rounds && !error; ++round) {
      currentCase = nullptr; // a collection during the allocations gives nothing
      allocateMessengers();
      currentCase = &c;
      scrubStack();
      error = RunInTrap([](void*) { GarbageCollector(); }, nullptr);
    }
  } else {
    error = RunInTrap([](void*) { giveMessage(); }, nullptr);
  }
  currentCase = nullptr;
  GarbageCollector(); // finalisers still due find no case and give nothing
  if (c.raisedDescription) {
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->getErrorCode(), 205u);
    EXPECT_EQ(platform::utf16ToUtf8(error->getDescription()), c.raisedDescription);
    EXPECT_EQ(error->getCallStack(), reinterpret_cast<const void*>(4)) << "205 captures no call stack";
  } else {
    EXPECT_EQ(error, nullptr);
  }
  EXPECT_NE(logText().find(std::string(c.logLine) + "\n"), std::string::npos) << logText();
}

INSTANTIATE_TEST_SUITE_P(
    Kernel, CollectorMessages,
    ::testing::Values(
        MessageCase{"errorInHeapCall", "GC Warning: Header allocation failed: dropping block\n", 0, true,
                    "Error in Garbage Collector: 'Header allocation failed: dropping block'",
                    "Header allocation failed: dropping block"},
        MessageCase{"argumentIsFormatted", "GC Warning: Failed to grow mark stack to %ld frames\n", 4096,
                    true, "Error in Garbage Collector: 'Failed to grow mark stack to 4096 frames'",
                    "Failed to grow mark stack to 4096 frames"},
        MessageCase{"hintInHeapCall",
                    "GC Warning: Repeated allocation of very large block (appr. size %ld):\n"
                    "\tMay lead to memory leak and poor performance\n",
                    65536, true, nullptr, "Repeated allocation of very large block (appr. size 65536):"},
        MessageCase{"outOfMemoryIsLeftToTheAllocationResult",
                    "GC Warning: Out of Memory! Heap size: %ld MiB. Returning NULL!\n", 64, true, nullptr,
                    "Out of Memory! Heap size: 64 MiB. Returning NULL!"},
        MessageCase{"finalisationCycleIsOnlyLogged", "GC Warning: Finalization cycle involving %p\n", 0x1000,
                    true, nullptr, "Finalization cycle involving 0x1000"},
        MessageCase{"errorOutsideHeapCalls", "GC Warning: Header allocation failed: dropping block\n", 0,
                    false, nullptr, "Header allocation failed: dropping block"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace cvx::kernel::test
