// The host form of the kernel's RunGoal and of the start-up sequence that calls it. The goal runs
// under a trap: an exception that escapes it is reported on standard error and its error code is
// returned instead of the program's exit code.
#pragma once

#include <cstdint>

namespace cvx::compiler {

using Goal = std::uint32_t (*)();

// The code returned for an exception that no trap of the program caught: the compiler's code for
// a run that ended in a fatal error.
constexpr std::uint32_t uncaughtExceptionExitCode = 2;

// Sets the exit code to 0, runs the goal and returns the exit code it set last (its own return
// value is ignored), or uncaughtExceptionExitCode after reporting an escaped exception.
std::uint32_t RunGoal(Goal goal);

// The start-up sequence of an executable on the host: unit initialisations, the goal through
// RunGoal, unit terminations; returns the code that the process ends with.
std::uint32_t runStartUp(Goal goal);

} // namespace cvx::compiler
