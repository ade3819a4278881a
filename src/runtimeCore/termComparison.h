// The standard order of terms: compareTerms compares two bound term words of one domain (given by
// its type library) and yields less, equal or greater. Unification of bound terms, the language's
// compare predicate and fact retraction rest on it. Lists are walked in a loop and nested terms on
// an explicit stack, so no depth of input deepens the machine stack.
#pragma once

#include "termMemory.h"

namespace cvx::runtime {

// The values of the language's compareResult.
enum class CompareResult : std::uint32_t { less = 1, equal = 2, greater = 3 };

// Type libraries of generic arguments are resolved through `allocator`. Kinds that have no order
// (fact databases, unknown kinds) raise error 339.
CompareResult compareTerms(TermMemory memory, TermAllocator& allocator, TermAddress library, TermWord a,
                           TermWord b);
// Binaries (pointers to their data, preceded by the size word): the shorter is less, then bytes.
CompareResult compareBinaries(TermMemory memory, TermAddress a, TermAddress b);
// Reals: a NaN equals only a NaN and orders after every number, so that equality stays an
// equivalence (unification and fact retraction must not take a NaN for 1.0).
CompareResult compareReals(double a, double b);
// Unsigned and signed numbers.
template <class T> CompareResult compareNumbers(T a, T b) {
  return a < b ? CompareResult::less : b < a ? CompareResult::greater : CompareResult::equal;
}

} // namespace cvx::runtime
