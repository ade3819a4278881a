// The cvxlink program: installs the interrupt handler, runs one link over the command line and
// ends with its exit code.
#include "cvxlink/driver/linkDriver.h"
#include "platform/interruptSignals.h"
#include "platform/toolMain.h"

#include <cstdio>

int main(int argc, char** argv) {
  cvx::platform::onInterruptSignals(cvx::link::noteInterrupt);
  std::vector<std::string> arguments(argv + 1, argv + argc);
  cvx::link::LinkConsole console{
      [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); },
      [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); },
  };
  // The link reports its own failures (2504 for memory); this catches what escapes the report.
  return cvx::platform::runTool("cvxlink", 1, [&] { return cvx::link::runLinker(arguments, console); });
}
