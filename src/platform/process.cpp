// Process services over POSIX.
#include "platform/process.h"

#include <sched.h>
#include <unistd.h>

namespace cvx::platform {

std::uint32_t getCurrentProcessId() {
  return static_cast<std::uint32_t>(getpid());
}

void yieldTimeSlice() {
  sched_yield();
}

} // namespace cvx::platform
