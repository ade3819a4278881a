// RunGoal and the host start-up sequence. The kernel and run-time unit steps of the native
// start-up object have nothing to do on the host (no collector roots, no dictionaries to
// register), so each is a step that succeeds; the order stays that of the native sequence.
#include "cvxc/compiler/startUp/runGoal.h"

#include "cvxc/compiler/startUp/applicationExitCode.h"

#include <cstdio>
#include <exception>
#include <initializer_list>

namespace cvx::compiler {
namespace {

// Writes the exception's description and those of the exceptions nested in it.
void reportUncaught(const std::exception& e, int depth) {
  std::fprintf(stderr, "%*sUnhandled exception: %s\n", depth * 2, "", e.what());
  try {
    std::rethrow_if_nested(e);
  } catch (const std::exception& inner) {
    reportUncaught(inner, depth + 1);
  } catch (...) {
    std::fprintf(stderr, "%*sUnhandled exception of unknown type\n", (depth + 1) * 2, "");
  }
}

// The unit steps of the host start-up: each gives 0 (success).
std::uint32_t kernelUnitInitialization() {
  return 0;
}
std::uint32_t runUnitInitialization() {
  return 0;
}
std::uint32_t initializationDictionaries() {
  return 0;
}
std::uint32_t exeInitialization() {
  return 0;
}
void runUnitTermination() {}
void kernelUnitTermination() {}

} // namespace

std::uint32_t RunGoal(Goal goal) {
  SetApplicationExitCode(0);
  try {
    goal();
  } catch (const std::exception& e) {
    reportUncaught(e, 0);
    return uncaughtExceptionExitCode;
  } catch (...) {
    std::fprintf(stderr, "Unhandled exception of unknown type\n");
    return uncaughtExceptionExitCode;
  }
  return GetApplicationExitCode();
}

std::uint32_t runStartUp(Goal goal) {
  using Step = std::uint32_t (*)();
  for (Step step :
       {kernelUnitInitialization, runUnitInitialization, initializationDictionaries, exeInitialization})
    if (std::uint32_t failure = step()) return failure;
  std::uint32_t code = RunGoal(goal);
  runUnitTermination();
  kernelUnitTermination();
  std::fflush(stdout);
  return code;
}

} // namespace cvx::compiler
