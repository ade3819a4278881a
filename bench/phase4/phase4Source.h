// The processor-time measure of the phase-4 benchmarks, and the generated program the phase-4 benchmarks
// analyse: the phase-3 benchmark's implementation of about seven eighths of `wanted` lines, the class it
// implements with the predicates its clauses define, the classes it calls, and about one line in eight of
// further declarations (supports chains of 50 interfaces, classes of constants, numeric domains and
// synonyms). The program is valid, so phase 4 reports nothing; `lines` receives its number of lines.
#pragma once

#include <ctime>
#include <string>

namespace cvx::bench {

std::u16string phase4Source(int wanted, int& lines);

// The processor seconds `run` takes: the machines these benchmarks run on are shared.
double secondsOf(const auto& run) {
  const auto processorTime = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
  };
  const double start = processorTime();
  run();
  return processorTime() - start;
}

// The decimal digits of a non-negative number.
std::u16string decimalText(int n);

} // namespace cvx::bench
