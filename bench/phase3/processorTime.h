// The process's processor time in seconds, the clock the phase benchmarks judge their ratios by
// (a busy machine slows wall time, not the work done).
#pragma once

#include <ctime>

namespace cvx::bench {

inline double processorSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

} // namespace cvx::bench
