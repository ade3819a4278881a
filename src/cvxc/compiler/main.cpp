// cvxc, the Corvex compiler: the process entry. Under the trap of RunGoal it first makes the pass
// table, whose order rules are checked as it is made, so that a table that breaks them stops every
// run at its start; then the program goal compiles what the command line names. The process ends
// with the exit code that the goal handed over.
#include "cvxc/compiler/mainEntry.h"
#include "cvxc/compiler/phaseTable.h"

#include <cstdio>

int main(int argc, char** argv) {
  using namespace cvx::compiler;
  main::setArguments(argc - 1, argv + 1);
  const std::uint32_t code = RunGoal([] {
    standardPasses();
    return main::run();
  });
  std::fflush(stdout);
  return static_cast<int>(code);
}
