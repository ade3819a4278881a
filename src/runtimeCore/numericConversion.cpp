// Numeric conversion rules with their range errors.
#include "numericConversion.h"

#include "coreError.h"
#include "numberText.h"
#include "realRounding.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>

namespace cvx::runtime {
namespace {

// Converts values between numeric domains and raises a range error, with the value and both bounds
// as text, when one does not fit. The variant's alternative must match the domain's kind: int64
// for signed, uint64 for unsigned, double for real. convertNumeric first brings the value to the
// destination's alternative, then tests the 32-bit width where it applies, and leaves the domain's
// own bounds to checkBounds. Term words are widened by readNumericWord before they are checked.
std::string boundText(const NumericDomain& d, bool minimum) {
  if (d.isReal()) return gText(minimum ? d.realMin : d.realMax);
  if (d.isSigned()) return decimalText(minimum ? d.signedMin : d.signedMax);
  return decimalText(minimum ? d.unsignedMin : d.unsignedMax);
}

std::string valueText(const NumericValue& v) {
  if (const auto* s = std::get_if<std::int64_t>(&v)) return decimalText(*s);
  if (const auto* u = std::get_if<std::uint64_t>(&v)) return decimalText(*u);
  const double x = std::get<double>(v);
  char buffer[400];
  // The largest double has 309 digits before the point, so the buffer holds any finite value with
  // its sign. Infinities and NaNs take the other format.
  std::snprintf(buffer, sizeof buffer, std::isfinite(x) ? "%.0f" : "%g", x);
  return buffer;
}

// floor(x + 0.5) as a signed or unsigned 64-bit integer when it is representable.
NumericValue roundedReal(double x, const NumericDomain& to, const NumericDomain& toDomainForErrors) {
  // Rounding comes before the range test, so -0.5 becomes 0 and fits an unsigned domain, while
  // -0.6 becomes -1 and is refused. The tests guard the casts, which are undefined for a real
  // outside the integer type.
  const double r = roundHalfUp(x);
  if (to.isSigned()) {
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
      raiseRangeError(toDomainForErrors, valueText(r));
    return static_cast<std::int64_t>(r);
  }
  if (!(r >= 0.0 && r < 18446744073709551616.0)) raiseRangeError(toDomainForErrors, valueText(r));
  return static_cast<std::uint64_t>(r);
}

void checkBounds(const NumericDomain& to, const NumericValue& v) {
  if (to.isReal()) {
    checkRealRange(to, std::get<double>(v));
  } else if (to.isSigned()) {
    // std::get throws std::bad_variant_access if the value does not carry the alternative of the
    // domain's kind, so callers convert or read the value for this very domain first.
    const std::int64_t s = std::get<std::int64_t>(v);
    if (s < to.signedMin || s > to.signedMax) raiseRangeError(to, valueText(v));
  } else {
    const std::uint64_t u = std::get<std::uint64_t>(v);
    if (u < to.unsignedMin || u > to.unsignedMax) raiseRangeError(to, valueText(v));
  }
}

} // namespace

void raiseRangeError(const NumericDomain& domain, const std::string& valueText) {
  raiseCoreError(ErrorCode::valueOutOfRange,
                 {valueText, boundText(domain, true), boundText(domain, false), domain.name});
}

void checkRealRange(const NumericDomain& domain, double value) {
  // Both bounds are inclusive. The condition is written as a negated "within" test so that a NaN,
  // for which each comparison is false, raises the error.
  if (!(domain.realMin <= value && value <= domain.realMax)) raiseRangeError(domain, gText(value));
}

void checkIntegralRange(const NumericDomain& domain, std::uint32_t word) {
  if (domain.kind == TypeKind::signedIntegralType || domain.kind == TypeKind::unsignedIntegralType) {
    checkBounds(domain, readNumericWord(domain, word));
    return;
  }
  raiseCoreError(ErrorCode::unsupportedTypeDescriptor,
                 {typeKindName(static_cast<std::uint32_t>(domain.kind))});
}

NumericValue readNumericWord(const NumericDomain& domain, std::uint32_t word) {
  if (domain.isReal()) return static_cast<double>(std::bit_cast<float>(word));
  const unsigned bits = domain.size * 8;
  // Bits above the domain's size are cleared first, so whatever they held cannot affect the value.
  // The width guard is needed here and below because shifting a 32-bit word by 32 is undefined.
  if (bits < 32) word &= (1u << bits) - 1;
  if (domain.isSigned()) {
    // Copies the sign bit upward: in a 1-byte domain 0x80 has bit 7 set, becomes 0xFFFFFF80 and
    // reads as -128. The same byte in an unsigned domain stays 128.
    if (bits < 32 && (word >> (bits - 1)) & 1) word |= ~0u << bits;
    return static_cast<std::int64_t>(static_cast<std::int32_t>(word));
  }
  return static_cast<std::uint64_t>(word);
}

std::uint32_t numericWord(const NumericDomain& domain, const NumericValue& value) {
  if (domain.isReal()) return std::bit_cast<std::uint32_t>(static_cast<float>(std::get<double>(value)));
  // Keeps the low 32 bits without a range check, so the value must already fit the domain; -1
  // gives 0xFFFFFFFF for a 1-byte domain too.
  if (const auto* s = std::get_if<std::int64_t>(&value)) return static_cast<std::uint32_t>(*s);
  return static_cast<std::uint32_t>(std::get<std::uint64_t>(value));
}

NumericValue convertNumeric(const NumericDomain& from, const NumericValue& value, const NumericDomain& to) {
  NumericValue result;
  if (to.isReal()) {
    double x;
    if (const auto* s = std::get_if<std::int64_t>(&value))
      x = static_cast<double>(*s);
    else if (const auto* u = std::get_if<std::uint64_t>(&value))
      x = static_cast<double>(*u);
    else
      x = std::get<double>(value);
    result = x;
  } else if (const auto* real = std::get_if<double>(&value)) {
    if (std::isnan(*real)) raiseRangeError(to, gText(*real));
    result = roundedReal(*real, to, to);
    // A rounded real checks like an integral value of the destination's signedness.
  } else if (to.isSigned()) {
    if (const auto* u = std::get_if<std::uint64_t>(&value)) {
      // A larger value would turn negative in the cast below.
      if (*u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        raiseRangeError(to, valueText(value));
      result = static_cast<std::int64_t>(*u);
    } else {
      result = std::get<std::int64_t>(value);
    }
  } else {
    if (const auto* s = std::get_if<std::int64_t>(&value)) {
      // A negative value would wrap to a huge unsigned one: -1 would become 2^64 - 1 and could
      // pass the bounds of a full 64-bit domain.
      if (*s < 0) raiseRangeError(to, valueText(value));
      result = static_cast<std::uint64_t>(*s);
    } else {
      result = std::get<std::uint64_t>(value);
    }
  }
  // Values the destination's width cannot hold are out of range before its bounds are read.
  if (!to.isReal() && to.size <= 4) {
    // The limit is 32 bits for 1- and 2-byte domains as well; narrower limits come from the
    // domain's bounds. Converting 300 to a 1-byte unsigned domain with maximum 255 passes here and
    // is refused by checkBounds.
    if (const auto* s = std::get_if<std::int64_t>(&result)) {
      if (*s < std::numeric_limits<std::int32_t>::min() || *s > std::numeric_limits<std::int32_t>::max())
        raiseRangeError(to, valueText(result));
    } else if (std::get<std::uint64_t>(result) > std::numeric_limits<std::uint32_t>::max()) {
      raiseRangeError(to, valueText(result));
    }
  }
  (void)from;
  // Each branch above has left the alternative that checkBounds reads for this kind of domain, so
  // the check has to come after the conversion.
  checkBounds(to, result);
  return result;
}

} // namespace cvx::runtime
