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

} // namespace cvx::kernel::test
