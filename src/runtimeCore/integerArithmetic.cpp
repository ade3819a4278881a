// Checked integer arithmetic and rounding to integer domains.
#include "integerArithmetic.h"

#include "coreError.h"
#include "numberText.h"
#include "realRounding.h"

#include <cmath>
#include <limits>

namespace cvx::runtime {
namespace {

// Computes integer results that either fit their type or end in a raised core error. The helpers
// that raise never return, so code after a check can rely on it having passed. Signed division
// goes through checkDivisor, floor remainder is derived from floor division, and the 64-bit powers
// repeat the checked multiplications. Conversions from reals round first, compare the rounded
// value with bounds that are exact as doubles, and only then cast. Nothing is kept between calls.
constexpr std::int64_t minInt64 = std::numeric_limits<std::int64_t>::min();

[[noreturn]] void overflow() {
  raiseCoreError(ErrorCode::integerOverflow);
}
[[noreturn]] void divideByZero() {
  raiseCoreError(ErrorCode::integerDivideByZero);
}

// Has to run before any signed / or %: C++ leaves both cases undefined. The second one is -2^63 /
// -1, whose quotient 2^63 is one past the largest int64.
void checkDivisor(std::int64_t a, std::int64_t b) {
  if (b == 0) divideByZero();
  if (a == minInt64 && b == -1) overflow();
}

} // namespace

std::int64_t addInteger64(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (__builtin_add_overflow(a, b, &r)) overflow();
  return r;
}

std::int64_t subInteger64(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (__builtin_sub_overflow(a, b, &r)) overflow();
  return r;
}

std::uint64_t addUnsigned64(std::uint64_t a, std::uint64_t b) {
  // Unsigned sums wrap silently, so b is compared with the room left above a; that subtraction
  // cannot wrap itself.
  if (b > std::numeric_limits<std::uint64_t>::max() - a) overflow();
  return a + b;
}

std::uint64_t subUnsigned64(std::uint64_t a, std::uint64_t b) {
  if (b > a) overflow();
  return a - b;
}

std::int64_t mulInteger64(std::int64_t a, std::int64_t b) {
  // The shortcuts for 0 and 1 must come before the test for -2^63 below, which rejects that factor
  // whatever the other one is. By then the other factor is -1 or has a magnitude of at least 2, so
  // the product cannot fit.
  if (a == 0 || b == 0) return 0;
  if (a == 1) return b;
  if (b == 1) return a;
  // The product must lie in the signed range, its lowest value -2^63 included (-2^62 * 2 and
  // (-2)^63 are representable); only the factors 1 and 0 let -2^63 itself through.
  if (a == minInt64 || b == minInt64) overflow();
  std::int64_t product;
  if (__builtin_mul_overflow(a, b, &product)) overflow();
  return product;
}

std::uint64_t mulUnsigned64(std::uint64_t a, std::uint64_t b) {
  if (a == 0 || b == 0) return 0;
  // The rounded-down quotient is the largest b that still fits, so the test is exact. The zero
  // test above also keeps this division from dividing by zero.
  if (b > std::numeric_limits<std::uint64_t>::max() / a) overflow();
  return a * b;
}

std::int64_t int64div(std::int64_t a, std::int64_t b) {
  checkDivisor(a, b);
  // With mixed signs the dividend is moved one step toward zero before dividing, and the 1 taken
  // off afterwards gives the floor for exact and inexact quotients alike: 7 / -2 gives 6 / -2 - 1
  // = -4, and 6 / -2 gives 5 / -2 - 1 = -3.
  if (a > 0 && b < 0) return (a - 1) / b - 1;
  // The mirror case: -7 / 2 gives -6 / 2 - 1 = -4, and -6 / 2 gives -5 / 2 - 1 = -3.
  if (a < 0 && b > 0) return (a + 1) / b - 1;
  return a / b;
}

std::int64_t int64mod(std::int64_t a, std::int64_t b) {
  // The result always fits, but the product may not (5 mod -2^63: the quotient -1 times -2^63),
  // so the difference is taken modulo 2^64.
  const std::uint64_t product = static_cast<std::uint64_t>(int64div(a, b)) * static_cast<std::uint64_t>(b);
  // For -7 mod 2 the floor quotient is -4 and the product -8, which leaves 1. The divisor checks
  // have already been made inside int64div.
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - product);
}

std::int64_t int64quot(std::int64_t a, std::int64_t b) {
  checkDivisor(a, b);
  return a / b;
}

std::int64_t int64rem(std::int64_t a, std::int64_t b) {
  // The check is needed for % too: -2^63 % -1 is undefined in C++ although its mathematical
  // remainder is 0.
  checkDivisor(a, b);
  return a % b;
}

std::uint64_t uint64quot(std::uint64_t a, std::uint64_t b) {
  if (b == 0) divideByZero();
  return a / b;
}

std::uint64_t uint64rem(std::uint64_t a, std::uint64_t b) {
  if (b == 0) divideByZero();
  return a % b;
}

QuotientRemainder32 int64div32(std::int64_t a, std::int32_t b) {
  checkDivisor(a, b);
  const std::int64_t q = a / b;
  // Unsigned factors make the multiplication wrap instead of overflowing. The remainder is smaller
  // in magnitude than b, so the low 32 bits hold it whole: -7 by 2 gives quotient -3, product -6
  // and remainder -1.
  const std::uint64_t product = static_cast<std::uint64_t>(q) * static_cast<std::uint64_t>(std::int64_t{b});
  return {q, static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(a) - product))};
}

std::int64_t int64xReal(std::int64_t a, double x) {
  // A magnitude above 2^53 may already be rounded when a becomes a double, so the product is not
  // exact for large values.
  const double product = static_cast<double>(a) * x;
  const double rounded = roundHalfAwayFromZero(product);
  // The upper bound is exclusive because 2^63 is exact as a double while 2^63 - 1 is not. The
  // negated form also catches a NaN, and the cast below is undefined for anything outside this
  // range.
  if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0)) overflow();
  return static_cast<std::int64_t>(rounded);
}

namespace {
// Square-and-multiply with the machine's overflow test on every product.
template <typename Integer> Integer checkedPower32(Integer base, std::uint32_t exponent) {
  Integer result = 1;
  while (exponent != 0) {
    // An odd exponent multiplies the result, an even one squares the base: 3^5 goes through result
    // 3, base 9, base 81, result 243. The base is squared only while the exponent is at least 2,
    // so each square is still needed and an overflow in it is a true overflow of the power.
    if (exponent & 1) {
      if (__builtin_mul_overflow(result, base, &result)) overflow();
      --exponent;
    } else {
      if (__builtin_mul_overflow(base, base, &base)) overflow();
      exponent /= 2;
    }
  }
  return result;
}
} // namespace

std::int32_t powerSigned32(std::int32_t base, std::uint32_t exponent) {
  return checkedPower32(base, exponent);
}

std::uint32_t powerUnsigned32(std::uint32_t base, std::uint32_t exponent) {
  return checkedPower32(base, exponent);
}

std::int64_t powerSigned64(std::int64_t base, std::uint32_t exponent) {
  std::int64_t result = 1;
  while (exponent != 0) {
    if (exponent & 1) {
      result = mulInteger64(result, base);
      --exponent;
    } else {
      // Reached only with an even exponent of at least 2, so no unneeded last square can raise an
      // overflow for a power that fits.
      base = mulInteger64(base, base);
      exponent /= 2;
    }
  }
  return result;
}

std::uint64_t powerUnsigned64(std::uint64_t base, std::uint32_t exponent) {
  std::uint64_t result = 1;
  while (exponent != 0) {
    if (exponent & 1) {
      result = mulUnsigned64(result, base);
      --exponent;
    } else {
      base = mulUnsigned64(base, base);
      exponent /= 2;
    }
  }
  return result;
}

namespace {

// floor(x + 0.5) within [minimum, maximum], both exact as doubles or one past the range.
double roundChecked(double x, double lowest, double beyondHighest, const char* minimum, const char* maximum,
                    const char* domain) {
  const double r = roundHalfUp(x);
  // The value tested is the rounded one, and it is also the one the error shows. For the 32-bit
  // signed domain 2147483647.4 rounds to 2147483647 and passes, while 2147483647.5 rounds to
  // 2147483648 and is refused. A NaN fails both comparisons.
  if (!(r >= lowest && r < beyondHighest))
    raiseCoreError(ErrorCode::valueOutOfRange, {gText(r), minimum, maximum, domain});
  return r;
}

} // namespace

std::int32_t roundToInteger(double x) {
  return static_cast<std::int32_t>(
      roundChecked(x, -2147483648.0, 2147483648.0, "-2147483648", "2147483647", "::integer"));
}

std::int64_t roundToInteger64(double x) {
  return static_cast<std::int64_t>(roundChecked(x, -9223372036854775808.0, 9223372036854775808.0,
                                                "-9223372036854775808", "9223372036854775807",
                                                "::integer64"));
}

std::uint32_t roundToUnsigned(double x) {
  return static_cast<std::uint32_t>(roundChecked(x, 0.0, 4294967296.0, "0", "4294967295", "::unsigned"));
}

std::uint64_t roundToUnsigned64(double x) {
  return static_cast<std::uint64_t>(
      roundChecked(x, 0.0, 18446744073709551616.0, "0", "18446744073709551615", "::unsigned64"));
}

std::int32_t absSigned(std::int32_t value) {
  // The negation below would overflow for -2^31, as +2^31 has no int32 form.
  if (value == std::numeric_limits<std::int32_t>::min()) overflow();
  return value < 0 ? -value : value;
}

std::uint32_t absUnsigned(std::int32_t value) {
  // The subtraction is done modulo 2^32, so no signed negation can overflow: -5 converts to
  // 4294967291, and 0 minus that is 5.
  return value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
}

} // namespace cvx::runtime
