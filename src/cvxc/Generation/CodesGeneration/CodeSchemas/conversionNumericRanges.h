// The ranges of integral domains at compile time, wide enough for every bound of 64 bits signed
// or unsigned, and the questions the numeric conversions ask of them.
#pragma once

#include "cvxc/Support/basicTypes/compileTimeInt.h"
#include "cvxc/eTree/eTree.h"

#include <cstdint>
#include <optional>

namespace cvx::compiler::Generation::conversionCodeSchemas {

using wideInteger = __int128;

inline wideInteger wide(const basicTypes::compileTimeInt_ex& value) {
  return value.isSigned ? wideInteger(value.value) : wideInteger(static_cast<std::uint64_t>(value.value));
}

struct integralRange {
  wideInteger low, high;
  bool contains(const basicTypes::compileTimeInt_ex& value) const {
    return low <= wide(value) && wide(value) <= high;
  }
  bool within(const integralRange& other) const { return other.low <= low && high <= other.high; }
};

// Which bounds of a target a value of a source range can violate (counted from 1).
enum class rangeCheckKind : std::uint8_t {
  rck_nocheck = 1,                  // none
  rck_lessorequalupperbound = 2,    // only the maximum: test value <= target maximum
  rck_greaterorequallowerbound = 3, // only the minimum: test value >= target minimum
  rck_fullcheck = 4,                // both
};
rangeCheckKind _getIntegralRangeCheckKind(const integralRange& target, const integralRange& source);

// The operations a saved binding can narrow a range by.
enum class rangeOperation : std::uint8_t { plus, minus, times };
// The range of `first op second` over every pair of values of the two ranges (the operations are
// monotone in each argument, so the corners bound it).
integralRange rangeOfOperation(rangeOperation operation, const integralRange& first,
                               const integralRange& second);

// The bounds of an integral type's domain; none for another type.
std::optional<integralRange> integralRangeOf(const eTree::eTypeExpression* type);

} // namespace cvx::compiler::Generation::conversionCodeSchemas
