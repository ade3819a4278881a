/*
 * Calls the run time's integer and numeric exports directly and checks three kinds of outcome:
 * plain results, processor exceptions and the run time's own range errors. Calls expected to fault
 * go through trapped, whose record holds an exceptionCode for the processor's kind, or a code and
 * description for the run time's kind. The conversion test builds its numeric domains in an arena
 * at machine addresses, so that a descriptor's term address can be cast to a pointer and passed to
 * the exports.
 */
#include "cvxrun/integerExports.h"
#include "cvxrun/numericExports.h"
#include "runtimeCore/typeDescriptorBuilder.h"
#include "runtimeTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace cvx::runtime::test {
namespace {

constexpr std::uint32_t integerOverflow = 0xC0000095u;
constexpr std::uint32_t integerDivideByZero = 0xC0000094u;
constexpr std::int64_t min64 = std::numeric_limits<std::int64_t>::min();

TEST(ArithmeticApi, SixtyFourBitResultsAndProcessorExceptions) {
  // div and mod round the quotient down, so -7 = 2 * -4 + 1; quot and rem cut it towards zero, so
  // -7 = 2 * -3 - 1.
  EXPECT_EQ(api::int64div_ravave(-7, 2), -4);
  EXPECT_EQ(api::int64mod_ravave(-7, 2), 1);
  EXPECT_EQ(api::int64quot_ravave(-7, 2), -3);
  EXPECT_EQ(api::int64rem_ravave(-7, 2), -1);
  EXPECT_EQ(api::mulInteger64_ravave(min64, 1), min64);
  EXPECT_EQ(api::mulUnsigned64_ravave(0, ~0ull), 0u);
  const std::int64_t a = 40, b = 2;
  EXPECT_EQ(*api::addInteger64(&a, &b), 42);
  EXPECT_EQ(api::Power(std::int32_t{2}, 30u), 1 << 30);
  // The shift count is taken modulo 32: 33 becomes 1, and the result is 2 rather than 0.
  EXPECT_EQ(api::bitLeft(1, 33), 2u);
}

TEST(ArithmeticApi, DivisionBy32BitsProductsWithRealsAndSecondNames) {
  struct DivisionCase {
    std::int64_t a;
    std::int32_t b;
    std::int64_t quotient;
    std::int32_t remainder;
  };
  // The quotient is cut towards zero and the remainder takes the sign of the dividend. The last
  // two rows need the high word of the dividend: 2^40 = 3 * 366503875925 + 1, a quotient wider
  // than 32 bits, and 5 * 2^32 + 7 divided by 65536 leaves 7.
  const DivisionCase divisions[] = {
      {-7, 2, -3, -1},
      {7, -2, -3, 1},
      {std::int64_t{1} << 40, 3, 366503875925, 1},
      {(std::int64_t{5} << 32) + 7, 1 << 16, 327680, 7},
  };
  for (const DivisionCase& c : divisions) {
    // Null and 99 are results that no row expects, so a call that leaves either output unwritten
    // is noticed.
    const std::int64_t* quotient = nullptr;
    std::int32_t remainder = 99;
    api::int64div32(&c.a, c.b, &quotient, &remainder);
    ASSERT_NE(quotient, nullptr);
    EXPECT_EQ(*quotient, c.quotient) << c.a << " / " << c.b;
    EXPECT_EQ(remainder, c.remainder) << c.a << " / " << c.b;
  }
  const std::int64_t five = 5;
  const std::int64_t* quotient = nullptr;
  std::int32_t remainder = 0;
  EXPECT_EQ(trapped([&] { api::int64div32(&five, 0, &quotient, &remainder); }).exceptionCode,
            integerDivideByZero);
  // The quotient would be 2^63, one more than the largest signed 64-bit value.
  EXPECT_EQ(trapped([&] { api::int64div32(&min64, -1, &quotient, &remainder); }).exceptionCode,
            integerOverflow);
  const std::int64_t three = 3, minusThree = -3;
  EXPECT_EQ(*api::int64xReal(&three, 0.5), 2);
  // -1.5 becomes -2 here, while ConvertRI further down takes -2.5 to -2; the two do not share a
  // rule of rounding halves up.
  EXPECT_EQ(*api::int64xReal(&minusThree, 0.5), -2);
  EXPECT_EQ(api::uint64div_ravave(~0ull, 10), ~0ull / 10);
  EXPECT_EQ(api::uint64mod_ravave(~0ull, 10), ~0ull % 10);
  EXPECT_EQ(trapped([] { api::uint64mod_ravave(1, 0); }).exceptionCode, integerDivideByZero);
}

// With the FPU rounding to 53 bits (as compiled goals run) and to 64 bits alike.
TEST(ArithmeticApi, RoundingIsExactWhateverTheFpuPrecision) {
  constexpr std::int64_t twoTo52 = std::int64_t{1} << 52;
  std::uint16_t saved = 0;
  asm volatile("fnstcw %0" : "=m"(saved));
  for (std::uint16_t controlWord : {std::uint16_t{0x027F}, std::uint16_t{0x037F}}) {
    asm volatile("fldcw %0" ::"m"(controlWord));
    // Adding 0.5 and rounding down would go wrong at 53 bits: 2^52 + 1.5 is a tie that goes to the
    // even 2^52 + 2, and 0.49999999999999994 + 0.5 becomes 1.
    const std::int64_t big = api::roundToInteger64(static_cast<double>(twoTo52 + 1));
    const std::int32_t small = api::roundToInteger(0.49999999999999994);
    // The saved control word is put back before the checks, so that neither they nor later tests
    // run with a changed precision.
    asm volatile("fldcw %0" ::"m"(saved));
    EXPECT_EQ(big, twoTo52 + 1) << std::hex << controlWord;
    EXPECT_EQ(small, 0) << std::hex << controlWord;
  }
}

TEST(ArithmeticApi, OverflowIsTheProcessorsException) {
  const TrappedError overflow = trapped([] { api::mulInteger64_ravave(min64, -1); });
  EXPECT_TRUE(overflow.raised);
  EXPECT_EQ(overflow.exceptionCode, integerOverflow);
  // 2^32 * 2^31 is 2^63, the smallest positive product that no longer fits.
  EXPECT_EQ(
      trapped([] { api::mulInteger64_ravave(std::int64_t{1} << 32, std::int64_t{1} << 31); }).exceptionCode,
      integerOverflow);
  EXPECT_EQ(trapped([] { api::Power(std::int32_t{2}, 31u); }).exceptionCode, integerOverflow);
  EXPECT_EQ(trapped([] { api::abs_ii(std::numeric_limits<std::int32_t>::min()); }).exceptionCode,
            integerOverflow);
}

TEST(ArithmeticApi, DivisionByZeroIsTheProcessorsException) {
  EXPECT_EQ(trapped([] { api::uint64quot_ravave(1, 0); }).exceptionCode, integerDivideByZero);
  EXPECT_EQ(trapped([] { api::int64div_ravave(1, 0); }).exceptionCode, integerDivideByZero);
}

TEST(ArithmeticApi, RoundingOutOfRange) {
  // The range is checked after rounding: 2147483647.5 goes up to 2^31 and is refused, while
  // 2147483647.4 goes down to the maximum and passes.
  const TrappedError range = trapped([] { api::roundToInteger(2147483647.5); });
  EXPECT_EQ(range.code, 302u);
  EXPECT_EQ(range.description,
            u"The value '2.14748e+09' is not in range [-2147483648 .. 2147483647] of the domain '::integer'");
  EXPECT_EQ(api::roundToInteger(2147483647.4), 2147483647);
}

TEST(ArithmeticApi, NumericConversionsWithRangeErrors) {
  TermArena arena = TermArena::atMachineAddresses();
  TypeDescriptorBuilder types(arena);
  auto descriptor = [](TermAddress d) { return reinterpret_cast<const api::rNumericTypeDescriptor*>(d); };
  const auto* real = descriptor(types.realDomain(u"real", 8, -1e308, 1e308, 15));
  const auto* byte = descriptor(types.unsignedDomain(u"byte", 1, 0, 255));
  const auto* integer = descriptor(types.signedDomain(u"integer", 4, INT32_MIN, INT32_MAX));
  const auto* int8 = descriptor(types.signedDomain(u"int8", 1, -128, 127));
  const TermAddress scoped = types.unsignedDomain(u"percent", 4, 0, 100);
  // The error text drops the type parameter of the scope, giving 'shop::percent'; a domain with no
  // scope set is printed with a bare '::'.
  types.setScope(scoped, u"shop{T}");

  EXPECT_EQ(api::ConvertRI(real, integer, 2.5), 3);
  EXPECT_EQ(api::ConvertRI(real, integer, -2.5), -2);
  EXPECT_EQ(api::ConvertRU(real, byte, 255.4), 255u);
  // Only the low byte counts for a one-byte source domain, and it is sign-extended: 0xFF is -1.
  EXPECT_EQ(api::ConvertII(int8, integer, 0x000000FF), -1);
  // 255.6 is rounded before the check, so the text names 256, not the real that was passed.
  const TrappedError tooBig = trapped([&] { api::ConvertRU(real, byte, 255.6); });
  EXPECT_EQ(tooBig.code, 302u);
  EXPECT_EQ(tooBig.description, u"The value '256' is not in range [0 .. 255] of the domain '::byte'");
  const TrappedError negative =
      trapped([&] { api::ConvertIU(integer, byte, static_cast<std::uint32_t>(-1)); });
  EXPECT_EQ(negative.description, u"The value '-1' is not in range [0 .. 255] of the domain '::byte'");
  const TrappedError named = trapped([&] { api::ErrorRangeUnsigned(descriptor(scoped), 101); });
  EXPECT_EQ(named.description, u"The value '101' is not in range [0 .. 100] of the domain 'shop::percent'");
  // A real domain has no integral range to check; this raises 339 instead of the range error 302.
  EXPECT_EQ(trapped([&] { api::checkIntegralRange(real, 0); }).code, 339u);

  // Universal conversions store the result in the destination's size.
  const auto* real32 = descriptor(types.realDomain(u"real32", 4, -1e38, 1e38, 7));
  const auto* int64 = descriptor(types.integer64Domain(u"integer64", true));
  const auto* uint64 = descriptor(types.integer64Domain(u"unsigned64", false));
  // The filled pattern shows whether all eight bytes are written: -5 must be sign-extended into
  // the high word too.
  std::uint64_t out = 0xEEEEEEEEEEEEEEEEull;
  api::UniversalNumericConvert4_ravave(integer, int64, static_cast<std::uint32_t>(-5), &out);
  EXPECT_EQ(static_cast<std::int64_t>(out), -5);
  float single = 0.75f;
  std::uint32_t singleBits;
  std::memcpy(&singleBits, &single, 4);
  std::uint32_t word = 0;
  api::UniversalNumericConvert4_ravave(real32, integer, singleBits, &word);
  EXPECT_EQ(word, 1u);
  double x = 2.5;
  std::uint64_t xBits;
  std::memcpy(&xBits, &x, 8);
  float narrowed = 0;
  api::UniversalNumericConvert8_ravave(real, real32, xBits, &narrowed);
  EXPECT_EQ(narrowed, 2.5f);
  // The value is printed by its source domain, as an unsigned number, although the destination is
  // signed.
  const TrappedError wide =
      trapped([&] { api::UniversalNumericConvert8_ravave(uint64, int64, ~0ull, &out); });
  EXPECT_EQ(wide.description, u"The value '18446744073709551615' is not in range [-9223372036854775808 .. "
                              u"9223372036854775807] of the "
                              u"domain '::integer64'");
  EXPECT_EQ(trapped([&] { api::UniversalNumericConvert8_ravave(int64, integer, 1ull << 40, &word); }).code,
            302u);
}

} // namespace
} // namespace cvx::runtime::test
