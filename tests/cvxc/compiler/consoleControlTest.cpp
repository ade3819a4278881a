// Console control handlers over SIGINT: the most recently added handler is asked first, a true
// answer consumes the event, and with no handler (or only false answers) the event ends the
// process as by default.
#include "platform/consoleControl.h"

#include <atomic>
#include <csignal>
#include <gtest/gtest.h>

namespace cvx::platform {
namespace {

std::atomic<int> declinedCalls{0};
std::atomic<int> consumedCalls{0};
std::atomic<unsigned> lastEvent{99};

bool declining(unsigned event) {
  ++declinedCalls;
  lastEvent = event;
  return false;
}
bool consuming(unsigned event) {
  ++consumedCalls;
  lastEvent = event;
  return true;
}

TEST(ConsoleControl, TheLatestHandlerIsAskedFirstAndATrueAnswerConsumesTheEvent) {
  declinedCalls = consumedCalls = 0;
  ASSERT_TRUE(setConsoleCtrlHandler(declining, true));
  ASSERT_TRUE(setConsoleCtrlHandler(consuming, true));
  std::raise(SIGINT);
  EXPECT_EQ(consumedCalls, 1);
  EXPECT_EQ(declinedCalls, 0);
  EXPECT_EQ(lastEvent, static_cast<unsigned>(ctrlCEvent));
  EXPECT_TRUE(setConsoleCtrlHandler(consuming, false));
  EXPECT_FALSE(setConsoleCtrlHandler(consuming, false)) << "removed twice";
  // Only the declining handler is left: the event gets the default handling.
  EXPECT_EXIT(std::raise(SIGINT), ::testing::KilledBySignal(SIGINT), "");
  EXPECT_TRUE(setConsoleCtrlHandler(declining, false));
  EXPECT_EXIT(std::raise(SIGINT), ::testing::KilledBySignal(SIGINT), "");
}

TEST(ConsoleControl, TheTableOfHandlersIsBounded) {
  int added = 0;
  while (added < 100 && setConsoleCtrlHandler(consuming, true)) ++added;
  EXPECT_GT(added, 0);
  EXPECT_LT(added, 100);
  for (int i = 0; i < added; ++i) EXPECT_TRUE(setConsoleCtrlHandler(consuming, false));
  EXPECT_FALSE(setConsoleCtrlHandler(nullptr, true));
}

} // namespace
} // namespace cvx::platform
