// The source that the parser benchmarks read: a generated implementation of about a given number
// of lines with domains, predicate and fact declarations, and clauses of several shapes.
#pragma once

#include <string>

namespace cvx::bench {

// About `lines` lines; `produced` receives the exact count.
std::u16string generateSource(int lines, int& produced);

} // namespace cvx::bench
