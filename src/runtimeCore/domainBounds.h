// The bounds check of numeric values read from outside input (binary and text forms of terms):
// a value outside its domain's bounds raises error 302 with the value, both bounds and the
// domain's qualified name; a NaN is outside every real domain.
#pragma once

#include "termMemory.h"

namespace cvx::runtime {

// A 1-, 2- or 4-byte integral value, sign- or zero-extended from the domain's size.
void checkIntegralBounds(TermMemory memory, TermAddress library, TermWord word);
void checkRealBounds(TermMemory memory, TermAddress library, double value);
// A 64-bit value of a signed or unsigned 64-bit domain.
void checkInteger64Bounds(TermMemory memory, TermAddress library, std::uint64_t bits);

} // namespace cvx::runtime
