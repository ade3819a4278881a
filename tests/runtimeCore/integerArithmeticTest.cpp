/*
 * Checks checked integer arithmetic, rounding and the real functions, mostly at the edges of their
 * ranges. Results that fit are compared directly. Calls expected to fail are wrapped in a lambda
 * and passed to errorOf, which turns a thrown CoreError into its code, so that tables of failing
 * calls can be checked in one loop. The rounding tests also pin answers that a plain "add a half
 * and take the floor" would get wrong.
 */
#include "runtimeCore/integerArithmetic.h"

#include "runtimeCore/coreError.h"
#include "runtimeCore/realFunctions.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace cvx::runtime {
namespace {

// Has no positive counterpart: its magnitude is 2^63, one more than max64. Many cases below depend
// on that asymmetry.
constexpr std::int64_t min64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t max64 = std::numeric_limits<std::int64_t>::max();
constexpr std::uint64_t maxU64 = std::numeric_limits<std::uint64_t>::max();

// Runs the call and returns the code of the CoreError it throws. Exceptions of other types pass
// through to GoogleTest.
ErrorCode errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const CoreError& e) {
    return e.code();
  }
  // Zero stands for "nothing was thrown", so a call that wrongly succeeds shows up as a mismatch
  // with the expected code.
  return ErrorCode{0};
}

TEST(Integer64, FloorAndTruncatingDivision) {
  // Two pairs of results for one division: div and mod round the quotient down, quot and rem cut
  // it towards zero. In both pairs quotient * b + remainder gives a. A nonzero mod takes the sign
  // of b, a nonzero rem the sign of a.
  struct Case {
    std::int64_t a, b, div, mod, quot, rem;
  };
  // For -7 and 2, div is -4 with mod 1 (-8 + 1), while quot is -3 with rem -1 (-6 - 1). With min64
  // as divisor, 5 gives div -1 and mod min64 + 5, which must be reached without negating min64.
  const Case cases[] = {
      {-7, 2, -4, 1, -3, -1},
      {7, -2, -4, -1, -3, 1},
      {-7, -2, 3, -1, 3, -1},
      {7, 2, 3, 1, 3, 1},
      {6, -3, -2, 0, -2, 0},
      {-6, 3, -2, 0, -2, 0},
      {0, -5, 0, 0, 0, 0},
      {min64, 1, min64, 0, min64, 0},
      {min64, 2, min64 / 2, 0, min64 / 2, 0},
      {max64, -1, -max64, 0, -max64, 0},
      {5, min64, -1, min64 + 5, 0, 5},
      {max64, min64, -1, -1, 0, max64},
      {-5, min64, 0, -5, 0, -5},
      {min64, min64, 1, 0, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(int64div(c.a, c.b), c.div) << c.a << " div " << c.b;
    EXPECT_EQ(int64mod(c.a, c.b), c.mod) << c.a << " mod " << c.b;
    EXPECT_EQ(int64quot(c.a, c.b), c.quot) << c.a << " quot " << c.b;
    EXPECT_EQ(int64rem(c.a, c.b), c.rem) << c.a << " rem " << c.b;
  }
  // The true quotient is 2^63, one above max64, so it has to be reported as an overflow before the
  // processor divides.
  EXPECT_EQ(errorOf([] { int64div(min64, -1); }), ErrorCode::integerOverflow);
  EXPECT_EQ(errorOf([] { int64quot(min64, -1); }), ErrorCode::integerOverflow);
  EXPECT_EQ(errorOf([] { int64div(1, 0); }), ErrorCode::integerDivideByZero);
  EXPECT_EQ(errorOf([] { int64mod(1, 0); }), ErrorCode::integerDivideByZero);
  EXPECT_EQ(errorOf([] { uint64quot(1, 0); }), ErrorCode::integerDivideByZero);
  // With all bits set, a signed reading would see -1 and give the quotient 0. The remainder 5 is
  // the last digit of 18446744073709551615.
  EXPECT_EQ(uint64quot(maxU64, 10), maxU64 / 10);
  EXPECT_EQ(uint64rem(maxU64, 10), 5u);
  // This division truncates: -2333333333 * 3 is -6999999999, leaving -1. Rounding down would give
  // -2333333334 and 2. The quotient is itself too large for a signed 32-bit number.
  const QuotientRemainder32 qr = int64div32(-7000000000LL, 3);
  EXPECT_EQ(qr.quotient, -2333333333LL);
  EXPECT_EQ(qr.remainder, -1);
}

TEST(Integer64, CheckedSumsAndProducts) {
  EXPECT_EQ(mulInteger64(min64, 1), min64);
  EXPECT_EQ(mulInteger64(1, min64), min64);
  EXPECT_EQ(mulInteger64(0, min64), 0);
  // 3037000499 is the largest integer whose square stays below 2^63, so this is close to the limit
  // but still valid.
  EXPECT_EQ(mulInteger64(-3037000499LL, 3037000499LL), -9223372030926249001LL);
  // A product of exactly -2^63 is in range, whichever factor carries the sign.
  EXPECT_EQ(mulInteger64(-(std::int64_t{1} << 62), 2), min64);
  EXPECT_EQ(mulInteger64(std::int64_t{1} << 31, -(std::int64_t{1} << 32)), min64);
  EXPECT_EQ(mulInteger64(-(std::int64_t{1} << 32), std::int64_t{1} << 31), min64);
  EXPECT_EQ(mulInteger64(-4, std::int64_t{1} << 61), min64);
  EXPECT_EQ(mulUnsigned64(0, maxU64), 0u); // a zero operand must not divide by zero
  EXPECT_EQ(mulUnsigned64(maxU64, 0), 0u);
  // The product is 2^64 - 2^32, which still fits although both factors need about 32 bits.
  EXPECT_EQ(mulUnsigned64(4294967296u, 4294967295u), 18446744069414584320u);
  EXPECT_EQ(addUnsigned64(maxU64 - 1, 1), maxU64);
  EXPECT_EQ(subInteger64(min64 + 1, 1), min64);
  // Several of these lie just one past the limit: 2^32 * 2^31 and -2^62 * -2 are both 2^63. Others
  // would wrap to a harmless-looking 0, such as min64 * 2 and 2^32 * 2^32, so looking at the sign
  // of the wrapped result is not enough.
  const std::function<void()> overflows[] = {
      [] { mulInteger64(min64, -1); },
      [] { mulInteger64(std::int64_t{1} << 32, std::int64_t{1} << 31); },
      [] { mulInteger64(std::int64_t{1} << 62, 2); },
      [] { mulInteger64(-(std::int64_t{1} << 62), -2); },
      [] { mulInteger64(min64, 2); },
      [] { mulUnsigned64(std::uint64_t{1} << 32, std::uint64_t{1} << 32); },
      [] { addInteger64(max64, 1); },
      [] { subInteger64(min64, 1); },
      [] { addUnsigned64(maxU64, 1); },
      [] { subUnsigned64(0, 1); },
      [] { absSigned(std::numeric_limits<std::int32_t>::min()); },
  };
  for (const auto& f : overflows) EXPECT_EQ(errorOf(f), ErrorCode::integerOverflow);
  // The same input that overflows absSigned fits here, since 2^31 is representable in 32 unsigned
  // bits.
  EXPECT_EQ(absUnsigned(std::numeric_limits<std::int32_t>::min()), 2147483648u);
}

// An odd power of -2 may reach the lower bound exactly where the same power of 2 overflows:
// (-2)^31 fits in 32 bits, 2^31 does not. 3^40 is above 2^63 but below 2^64, so it tests the
// signed limit. int64xReal takes halves away from zero, so -1.5 becomes -2, unlike the rounding
// functions below.
TEST(Integer64, PowersAndRealProducts) {
  EXPECT_EQ(powerSigned32(2, 30), 1 << 30);
  EXPECT_EQ(powerSigned32(0, 0), 1);
  EXPECT_EQ(powerSigned32(-2, 31), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(errorOf([] { powerSigned32(2, 31); }), ErrorCode::integerOverflow);
  EXPECT_EQ(powerUnsigned32(2, 31), 2147483648u);
  EXPECT_EQ(errorOf([] { powerUnsigned32(2, 32); }), ErrorCode::integerOverflow);
  EXPECT_EQ(powerSigned64(3, 39), 4052555153018976267LL);
  EXPECT_EQ(errorOf([] { powerSigned64(3, 40); }), ErrorCode::integerOverflow);
  EXPECT_EQ(powerSigned64(-2, 63), min64);
  EXPECT_EQ(errorOf([] { powerSigned64(2, 63); }), ErrorCode::integerOverflow);
  EXPECT_EQ(errorOf([] { powerSigned64(-2, 64); }), ErrorCode::integerOverflow);
  EXPECT_EQ(powerUnsigned64(2, 63), std::uint64_t{1} << 63);
  EXPECT_EQ(powerUnsigned64(0, 5), 0u);
  EXPECT_EQ(int64xReal(3, 0.5), 2);
  EXPECT_EQ(int64xReal(-3, 0.5), -2);
}

// Halves go towards plus infinity, so 2.5 gives 3 but -2.5 gives -2. The range applies to the
// rounded value: 2147483647.4 is accepted, 2147483647.5 rounds to 2147483648 and is refused, and
// -0.4 is a valid unsigned 0 while -0.6 is not.
TEST(Rounding, HalvesRoundUpwardAndRangesAreChecked) {
  EXPECT_EQ(roundToInteger(2147483647.4), 2147483647);
  EXPECT_EQ(roundToInteger(-2.5), -2);
  EXPECT_EQ(roundToInteger(2.5), 3);
  EXPECT_EQ(roundToUnsigned(-0.4), 0u);
  EXPECT_EQ(roundToInteger64(-9223372036854775808.0), min64);
  try {
    roundToInteger(2147483647.5);
    ADD_FAILURE();
  } catch (const CoreError& e) {
    EXPECT_EQ(e.code(), ErrorCode::valueOutOfRange);
    // The message shows the value with six significant digits, but the bounds in full.
    EXPECT_STREQ(e.what(),
                 "The value '2.14748e+09' is not in range [-2147483648 .. 2147483647] of the domain "
                 "'::integer'");
  }
  EXPECT_EQ(errorOf([] { roundToUnsigned(-0.6); }), ErrorCode::valueOutOfRange);
  EXPECT_EQ(errorOf([] { roundToUnsigned64(18446744073709551616.0); }), ErrorCode::valueOutOfRange);
  // A NaN compares false with both bounds, so it is rejected only if the check is written with
  // that in mind.
  EXPECT_EQ(errorOf([] { roundToInteger(std::nan("")); }), ErrorCode::valueOutOfRange);
}

// Adding 0.5 in double arithmetic rounds before the floor does: these are exact answers.
TEST(Rounding, IsExactWhereAddingAHalfWouldRound) {
  // Adding 0.5 gives 1 - 2^-54, which lies midway between two doubles and rounds to 1.0. A floor
  // would then return 1 instead of 0.
  constexpr double justBelowHalf = 0.49999999999999994; // 0.5 - 2^-54
  // From 2^52 upward neighbouring doubles are 1 apart. Adding 0.5 to 2^52 + 1 is a tie that rounds
  // to the even 2^52 + 2, so an integer that needed no rounding would change.
  constexpr std::int64_t twoTo52 = std::int64_t{1} << 52;
  EXPECT_EQ(roundToInteger(justBelowHalf), 0);
  EXPECT_EQ(roundToInteger(-justBelowHalf), 0);
  EXPECT_EQ(roundToInteger(-0.5), 0);
  EXPECT_EQ(roundToInteger(-0.5000000000000001), -1);
  EXPECT_EQ(roundToInteger64(static_cast<double>(twoTo52 + 1)), twoTo52 + 1);
  EXPECT_EQ(roundToInteger64(-static_cast<double>(twoTo52 + 1)), -(twoTo52 + 1));
  EXPECT_EQ(roundToUnsigned64(static_cast<double>(twoTo52 + 1)), static_cast<std::uint64_t>(twoTo52 + 1));
  EXPECT_EQ(roundToUnsigned(justBelowHalf), 0u);
  EXPECT_EQ(roundReal(justBelowHalf), 0.0);
  EXPECT_EQ(roundReal(static_cast<double>(twoTo52 + 1)), static_cast<double>(twoTo52 + 1));
  EXPECT_EQ(int64xReal(twoTo52 + 1, 1.0), twoTo52 + 1);
  EXPECT_EQ(int64xReal(-(twoTo52 + 1), 1.0), -(twoTo52 + 1));
  EXPECT_EQ(int64xReal(1, justBelowHalf), 0);
  EXPECT_EQ(int64xReal(-1, justBelowHalf), 0);
}

// Separates the classes of bad argument: infinity raises an overflow, NaN raises
// nonFloatingPointData, and a value outside the function's domain raises notPositive. Finite
// arguments with results too large for a double, such as 10^400, also raise the overflow.
TEST(RealFunctions, ArgumentClassesRaiseTheirErrors) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::function<void()> call;
    ErrorCode code;
  };
  // Negative zero is refused by squareRoot although +0.0 is accepted further down. The two compare
  // equal, so telling them apart takes the sign bit and not a comparison with zero.
  const Case cases[] = {
      {"ln 0", [] { naturalLog(0); }, ErrorCode::notPositive},
      {"log -1", [] { decimalLog(-1); }, ErrorCode::notPositive},
      {"ln inf", [&] { naturalLog(inf); }, ErrorCode::floatingPointOverflow},
      {"ln nan", [&] { naturalLog(nan); }, ErrorCode::nonFloatingPointData},
      {"sqrt -0", [] { squareRoot(-0.0); }, ErrorCode::notPositive},
      {"sin inf", [&] { sine(inf); }, ErrorCode::floatingPointOverflow},
      {"exp 1000", [] { exponential(1000); }, ErrorCode::floatingPointOverflow},
      {"round nan", [&] { roundReal(nan); }, ErrorCode::nonFloatingPointData},
      {"pow overflow", [] { powerReal(10, 400); }, ErrorCode::floatingPointOverflow},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.call), c.code) << c.what;
  EXPECT_EQ(squareRoot(0.0), 0.0);
  EXPECT_EQ(roundReal(-2.5), -2.0);
  EXPECT_EQ(truncateReal(-2.5), -2.0);
  EXPECT_DOUBLE_EQ(decimalLog(1000), 3.0);
  // The expected value first reduces the argument with the double 2 * M_PI. 2^60 spans about
  // 1.8e17 periods, so the rounding error in that double adds up and std::sin(2^60) can give quite
  // another result.
  EXPECT_NEAR(sine(std::ldexp(1.0, 60)), std::sin(std::fmod(std::ldexp(1.0, 60), 2 * M_PI)), 1e-12);
}

} // namespace
} // namespace cvx::runtime
