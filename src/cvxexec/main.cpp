// cvxexec: loads COFF objects and calls one of their functions (runner.h).
#include "cvxexec/runner.h"

int main(int argc, char** argv) {
  return cvx::exec::runCommandLine(argc, argv);
}
