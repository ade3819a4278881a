// The running process: its identifier, yielding the rest of its time slice, and handing the
// process over to another program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cvx::platform {

std::uint32_t getCurrentProcessId();
// Gives up the rest of the time slice (a Sleep of 0 milliseconds).
void yieldTimeSlice();
// Replaces the running program by `arguments[0]` (looked for on PATH when it names no folder),
// given `arguments`, in this process: open files stay open. Returns only when it cannot be
// started, with the reason.
std::string replaceProgram(const std::vector<std::string>& arguments);

} // namespace cvx::platform
