// The runner of cvxexec: `cvxexec --object a.obj [--object b.obj] --call NAME:CONV ARG...` loads
// the objects and calls NAME inside the kernel's trapped run (an escaping error gives the fatal
// report and its code as exit code).
//   CONV stdcall or cdecl: the arguments are pushed last to first; the call prints eax (signed),
//        then the words of the `out` arguments; ebx, esi, edi and the stack must be as the
//        convention promises.
//   CONV cframe: as cdecl, for a C-style predicate that returns leaving its frame on the stack
//        (a nondeterministic one): ebx, esi and edi are checked, the stack pointer is not.
//   CONV ravave: the compiled convention behind a guard backtrack point; each solution prints one
//        line with the `out` words, then fails into the next; "fail" when the guard resumes.
// An ARG is an integer (decimal or 0x hexadecimal, may be negative) or `out`, the address of a
// result word that starts as 0.
// Exit codes: the program's own, 2 for a bad command line, 125 when loading fails ("cvxexec: FILE:
// reason" on stderr), 126 when a foreign callee broke its convention.
#pragma once

namespace cvx::exec {

constexpr int usageExitCode = 2;
constexpr int loadFailureExitCode = 125;
constexpr int conventionBrokenExitCode = 126;

int runCommandLine(int argc, char** argv);

} // namespace cvx::exec
