// The running process: its identifier, and yielding the rest of its time slice.
#pragma once

#include <cstdint>

namespace cvx::platform {

std::uint32_t getCurrentProcessId();
// Gives up the rest of the time slice (a Sleep of 0 milliseconds).
void yieldTimeSlice();

} // namespace cvx::platform
