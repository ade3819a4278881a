// The host start-up: RunGoal returns the exit code that the goal set last, 0 when it set none,
// and the uncaught-exception code when an exception escapes the goal.
#include "cvxc/compiler/mainEntry.h"
#include "cvxc/compiler/startUp/applicationExitCode.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace cvx::compiler {
namespace {

TEST(RunGoal, ReturnsTheExitCodeTheGoalSetLast) {
  struct Case {
    const char* what;
    Goal goal;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {"sets 3",
       [] {
         SetApplicationExitCode(3);
         return 7u;
       },
       3},
      {"sets nothing: the return value is ignored", [] { return 7u; }, 0},
      {"sets 1, then 2",
       [] {
         SetApplicationExitCode(1);
         SetApplicationExitCode(2);
         return 0u;
       },
       2},
      {"raises after setting 1",
       []() -> std::uint32_t {
         SetApplicationExitCode(1);
         throw std::runtime_error("x");
       },
       uncaughtExceptionExitCode},
      {"raises something that is no exception class", []() -> std::uint32_t { throw 5; },
       uncaughtExceptionExitCode},
  };
  for (const Case& c : cases) {
    SetApplicationExitCode(9); // a code left from before is not the goal's
    EXPECT_EQ(RunGoal(c.goal), c.expected) << c.what;
  }
}

} // namespace
} // namespace cvx::compiler
