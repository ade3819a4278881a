// The top of cvxc: the trap around the program goal, the program goal, the fixed order in which
// the compiler is initialised, run and closed, the loop over the source files, the stop request
// that Ctrl+C raises, and the exit code that the run ends with (0 clean, 1 errors, 2 fatal error,
// stop request or bad options).
#pragma once

#include "cvxc/Support/compilerOptions/compilerOptions.h"

namespace cvx::platform {
class namedEvent;
}

#include <cstdint>
#include <string>
#include <string_view>

namespace cvx::compiler {

using Goal = std::uint32_t (*)();

// The code returned for an exception that no trap of the program caught: the compiler's code for
// a run that ended in a fatal error.
constexpr std::uint32_t uncaughtExceptionExitCode = 2;

// The host form of the kernel's RunGoal: sets the exit code to 0, runs the goal and returns the
// exit code it set last (its own return value is ignored), or uncaughtExceptionExitCode after
// reporting on standard error an exception that escaped it.
std::uint32_t RunGoal(Goal goal);

} // namespace cvx::compiler

namespace cvx::compiler::main {

// The program goal: prepares the console and runs commandLineCompiler with the command line;
// the exit code goes to SetApplicationExitCode.
std::uint32_t run();
// The process's command line as the compiler reads it, made from the host's argument vector
// (without the program's name): arguments joined by blanks, those with blanks quoted.
std::u16string commandLineFromArguments(int argc, const char* const* argv);
void setArguments(int argc, const char* const* argv);

// The whole run over one command line.
void commandLineCompiler(std::u16string_view commandLine);
void compileIfGoodOptions(const compilerOptions& options);
bool isGoodOptions();
void compileAllSources(const compilerOptions& options);
// The file loop watched by the development environment: its stop event "%s_%08X" (communication
// name, process identifier) is created or opened, and a communication thread records a stop
// request when the event is signalled. After the loop the compiler signals the event itself
// (unless a stop was requested), so that the thread ends.
void compileWithStopEvent(const compilerOptions& options);
std::u16string stopEventName(std::u16string_view communicationName, std::uint32_t processId);
// The communication thread's body: waits on the event and records the stop request (888).
void communicationThread(platform::namedEvent& event);
std::uint32_t _getCompilerExitCode();
// Writes "Compilation terminated with code N" (unless the listing is off or goes to the
// development environment) and hands the code to the exit-code store.
void setCompilerErrorExit(std::uint32_t exitCode);

// The console control handler: the first event is consumed and becomes the stop request; any
// later one goes to the default handling (false).
bool ctrlBreakHandler(unsigned ctrlType);
bool isStopRequested();

// Back to the state at program start (exit code, stop request). For tests.
void resetForTesting();

} // namespace cvx::compiler::main
