// Integral ranges of domains, from their numeric properties.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/conversionNumericRanges.h"

#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eTypeTools.h"

#include <algorithm>

namespace cvx::compiler::Generation::conversionCodeSchemas {

using namespace eTree;

// The properties pointer is tested apart from the optional, since a type can have numeric
// properties without a domain record. code_TryConvertIntegralWord dereferences the result
// directly, so a type accepted by isIntegralWord has to yield a range here.
std::optional<integralRange> integralRangeOf(const eTypeExpression* type) {
  std::optional<eTypeTools::numericTypeProperties> numeric = eTypeTools::tryGetNumericTypeProperties(type);
  if (!numeric || !numeric->properties ||
      numeric->properties->kind != eDomainInfo::numericProperties::Kind::integralproperties)
    return std::nullopt;
  // Each bound is widened by its own signedness: an unsigned bound stored as the 64-bit pattern of
  // -1 becomes 2^64-1, not -1.
  return integralRange{wide(numeric->properties->integralMin), wide(numeric->properties->integralMax)};
}

// Equal bounds need no test, because both comparisons are strict. For a target of 0..255 and a
// source of -128..127, 0 > -128 makes the lower bound violable and 255 < 127 is false, so only the
// minimum is tested.
rangeCheckKind _getIntegralRangeCheckKind(const integralRange& target, const integralRange& source) {
  struct row {
    bool lowerViolable, upperViolable;
    rangeCheckKind kind;
  };
  static constexpr row rows[] = {
      {false, false, rangeCheckKind::rck_nocheck},
      {false, true, rangeCheckKind::rck_lessorequalupperbound},
      {true, false, rangeCheckKind::rck_greaterorequallowerbound},
      {true, true, rangeCheckKind::rck_fullcheck},
  };
  bool lowerViolable = target.low > source.low;
  bool upperViolable = target.high < source.high;
  for (const row& r : rows)
    if (r.lowerViolable == lowerViolable && r.upperViolable == upperViolable) return r.kind;
  // The rows cover all four combinations, so the loop has already returned.
  return rangeCheckKind::rck_fullcheck;
}

integralRange rangeOfOperation(rangeOperation operation, const integralRange& first,
                               const integralRange& second) {
  auto apply = [&](wideInteger a, wideInteger b) {
    switch (operation) {
    case rangeOperation::plus:
      return a + b;
    case rangeOperation::minus:
      return a - b;
    case rangeOperation::times:
      break;
    }
    // Beyond 128 bits only the sign matters: such a bound lies outside every range of 64 bits.
    wideInteger product;
    // Sums and differences of 64-bit bounds fit easily, but the square of 2^64-1 overflows a
    // signed 128-bit integer.
    if (!__builtin_mul_overflow(a, b, &product)) return product;
    constexpr wideInteger huge = wideInteger(1) << 126;
    // An overflowing product has no zero factor, so comparing the two signs gives the sign of the
    // result.
    return (a < 0) == (b < 0) ? huge : -huge;
  };
  // All four corners are needed because a negative factor reverses the order. For -2..3 times 4..5
  // they are -8, -10, 12 and 15, which gives -10..15.
  const wideInteger corners[] = {apply(first.low, second.low), apply(first.low, second.high),
                                 apply(first.high, second.low), apply(first.high, second.high)};
  integralRange result{corners[0], corners[0]};
  for (wideInteger corner : corners) {
    result.low = std::min(result.low, corner);
    result.high = std::max(result.high, corner);
  }
  return result;
}

} // namespace cvx::compiler::Generation::conversionCodeSchemas
