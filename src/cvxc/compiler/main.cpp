// cvxc, the Corvex compiler: the process entry. It performs the start-up sequence with the
// compiler's goal and ends the process with the exit code that the goal handed over.
#include "cvxc/compiler/mainEntry.h"
#include "cvxc/compiler/startUp/runGoal.h"

int main(int argc, char** argv) {
  cvx::compiler::main::setArguments(argc - 1, argv + 1);
  return static_cast<int>(cvx::compiler::runStartUp(cvx::compiler::main::run));
}
