// cvxdbgtool: see debugTool.h.
#include "cvxdebug/tool/debugTool.h"
#include "platform/toolMain.h"

#include <iostream>

// Passes the arguments behind the program name to runDebugTool, run inside runTool, whose result
// becomes the exit code.
int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return cvx::platform::runTool("cvxdbgtool", 2,
                                [&] { return cvx::debug::runDebugTool(arguments, std::cout, std::cerr); });
}
