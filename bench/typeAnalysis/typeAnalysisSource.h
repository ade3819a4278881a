// The program the type-analysis benchmark types: one class whose implementation holds families of
// clauses in four shapes that take turns (integer arithmetic with overloaded calls, lists built
// and taken apart, fact assertions and calls, 64-bit and real arithmetic), about `wanted` lines
// in all. The program is valid: phases 4 to 10 report nothing. `lines` receives its line count.
#pragma once

#include <string>

namespace cvx::bench {

std::u16string typeAnalysisSource(int wanted, int& lines);

} // namespace cvx::bench
