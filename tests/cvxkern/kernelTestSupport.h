// Helpers shared by the kernel tests: the engine routine table bound by decorated name, and a
// thread with a chosen stack size that is attached to the kernel.
#pragma once

#include "cvxkern/kernel.h"
#include "engineDrivers.h"

#include <cstddef>
#include <functional>

namespace cvx::kernel::test {

// The routines bound through the export table, as the program loader binds them.
const EngineRoutines& engineRoutines();

// Runs body on a new thread with the given stack size (attached to the kernel and collector) and
// waits for it.
void runOnThread(std::size_t stackSize, const std::function<void()>& body);

// Runs body(argument) behind a backtrack point of its caller, all inside a trap. Returns whether a
// failure resumed that point; *error receives what reached the trap (null when nothing did).
bool resumedAroundBody(void (*body)(void*), void* argument, trapInfo_interface** error);

// Whether x87 exceptions reach the kernel here: true on a machine that runs i386 code natively,
// false under the emulator, which neither raises them nor keeps the FPU state across a signal.
bool x87ExceptionsAreRaised();
inline constexpr const char* kNoX87Faults =
    "x87 exceptions are not raised here (the emulator ignores them and resets the FPU on every "
    "return from a signal); these cases run natively on a machine that starts 32-bit programs";

} // namespace cvx::kernel::test
