// Checked integer arithmetic of the language: 64-bit sums, differences, products and powers
// with overflow detection, floor and truncating division, and the rounding of reals to integer
// domains. Overflow raises CoreError integerOverflow, division by zero integerDivideByZero (the
// processor exceptions the kernel reports), a rounded real outside its domain error 302.
#pragma once

#include <cstdint>

namespace cvx::runtime {

std::int64_t addInteger64(std::int64_t a, std::int64_t b);
std::int64_t subInteger64(std::int64_t a, std::int64_t b);
std::uint64_t addUnsigned64(std::uint64_t a, std::uint64_t b);
std::uint64_t subUnsigned64(std::uint64_t a, std::uint64_t b);
std::int64_t mulInteger64(std::int64_t a, std::int64_t b);
// A zero operand gives 0 (the overflow test divides by the first operand).
std::uint64_t mulUnsigned64(std::uint64_t a, std::uint64_t b);

// Division rounded toward minus infinity and the remainder with the divisor's sign.
std::int64_t int64div(std::int64_t a, std::int64_t b);
std::int64_t int64mod(std::int64_t a, std::int64_t b);
// Division truncated toward zero and the remainder with the dividend's sign.
std::int64_t int64quot(std::int64_t a, std::int64_t b);
std::int64_t int64rem(std::int64_t a, std::int64_t b);
std::uint64_t uint64quot(std::uint64_t a, std::uint64_t b);
std::uint64_t uint64rem(std::uint64_t a, std::uint64_t b);

struct QuotientRemainder32 {
  std::int64_t quotient;
  std::int32_t remainder;
};
// Quotient of a 64-bit value by a 32-bit one, truncated toward zero; the remainder is the low
// 32 bits of a - quotient * b.
QuotientRemainder32 int64div32(std::int64_t a, std::int32_t b);
// The product as a real, rounded half away from zero.
std::int64_t int64xReal(std::int64_t a, double x);

// Integer powers by binary exponentiation, every multiplication checked; x^0 = 1.
std::int32_t powerSigned32(std::int32_t base, std::uint32_t exponent);
std::uint32_t powerUnsigned32(std::uint32_t base, std::uint32_t exponent);
std::int64_t powerSigned64(std::int64_t base, std::uint32_t exponent);
std::uint64_t powerUnsigned64(std::uint64_t base, std::uint32_t exponent);

// floor(x + 0.5) checked against the integer domain; error 302 names the domain. A NaN is
// out of range.
std::int32_t roundToInteger(double x);
std::int64_t roundToInteger64(double x);
std::uint32_t roundToUnsigned(double x);
std::uint64_t roundToUnsigned64(double x);

std::int32_t absSigned(std::int32_t value);    // -2^31 overflows
std::uint32_t absUnsigned(std::int32_t value); // -2^31 gives 2^31

} // namespace cvx::runtime
