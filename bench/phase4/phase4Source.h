// The generated program the phase-4 benchmarks analyse: the phase-3 benchmark's implementation of
// about seven eighths of `wanted` lines, the class it implements with the predicates its clauses
// define, the classes it calls, and about one line in eight of further declarations (supports
// chains of 50 interfaces, classes of constants, numeric domains and synonyms). The program is
// valid, so phase 4 reports nothing; `lines` receives its number of lines.
#pragma once

#include <string>

namespace cvx::bench {

std::u16string phase4Source(int wanted, int& lines);

// The decimal digits of a non-negative number.
std::u16string decimalText(int n);

} // namespace cvx::bench
