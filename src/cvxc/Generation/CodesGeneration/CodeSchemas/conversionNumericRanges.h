// The ranges of integral domains at compile time, wide enough for every bound of 64 bits signed
// or unsigned, and the questions the numeric conversions ask of them.
#pragma once

#include "cvxc/compiler/basicTypes/compileTimeInt.h"
#include "cvxc/eTree/eTree.h"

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

// The bounds of an integral type's domain; none for another type.
std::optional<integralRange> integralRangeOf(const eTree::eTypeExpression* type);
// Both types are integral of at most 32 bits and every source value lies in the target's range.
bool isWithinIntegralWord(const eTree::eTypeExpression* source, const eTree::eTypeExpression* target);

} // namespace cvx::compiler::Generation::conversionCodeSchemas
