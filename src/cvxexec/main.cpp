// cvxexec: runs a linked program (`cvxexec prog.exe args...`, imageRunner.h), prints a library's
// definition file (`--print-def`), or loads COFF objects and calls one of their functions
// (runner.h).
#include "cvxexec/imageRunner.h"
#include "cvxexec/runner.h"

#include <cstring>

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--print-def") == 0) return cvx::exec::printDefinitionFile(argv[2]);
  if (argc >= 2 && std::strncmp(argv[1], "--", 2) != 0) return cvx::exec::runImageCommandLine(argc, argv, 1);
  return cvx::exec::runCommandLine(argc, argv);
}
