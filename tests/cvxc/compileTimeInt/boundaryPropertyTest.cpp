// Every operation of the compile-time integer model over the boundary values 0, ±1, ±2^31,
// ±2^32, ±2^63 and 2^64-1 with both marks, checked against 128-bit reference arithmetic: the
// value when the exact result lies in -2^63 .. 2^64-1, overflow (c302) when it does not, and
// "Division by zero" for a zero divisor. Results are flagged signed exactly when negative.
#include "cvxc/Support/basicTypes/compileTimeIntSupport.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace cvx::compiler;
using namespace cvx::compiler::compileTimeIntSupport;
using basicTypes::compileTimeInt_ex;
using i128 = __int128;

// The representable range is the signed and the unsigned 64-bit range taken together, so a result
// is an overflow only below -2^63 or above 2^64-1.
constexpr i128 lowest = -(static_cast<i128>(1) << 63);
constexpr i128 highest = (static_cast<i128>(1) << 64) - 1;

// The operand values of the model, each in every form a literal or a result can take.
std::vector<compileTimeInt_ex> boundaryValues() {
  const std::vector<i128> exact = {0,
                                   1,
                                   -1,
                                   static_cast<i128>(1) << 31,
                                   -(static_cast<i128>(1) << 31),
                                   (static_cast<i128>(1) << 31) - 1,
                                   static_cast<i128>(1) << 32,
                                   -(static_cast<i128>(1) << 32),
                                   (static_cast<i128>(1) << 32) - 1,
                                   static_cast<i128>(1) << 63,
                                   lowest,
                                   (static_cast<i128>(1) << 63) - 1,
                                   highest};
  // Filled with 20 operands: the nine non-negative values marked unsigned, and the eleven values
  // that fit a signed 64-bit integer marked signed.
  std::vector<compileTimeInt_ex> values;
  for (const i128 v : exact) {
    // Non-negative values come with both marks; negative ones only signed.
    if (v >= 0) values.push_back({static_cast<std::int64_t>(static_cast<std::uint64_t>(v)), false});
    // The upper bound leaves 2^63 and 2^64-1 with the unsigned mark alone, while 1, for example,
    // is entered twice.
    if (v >= lowest && v <= static_cast<i128>(INT64_MAX))
      values.push_back({static_cast<std::int64_t>(v), true});
  }
  return values;
}

// Reads the stored 64 bits by their mark: the pattern of -1 is -1 when signed and
// 18446744073709551615 when unsigned.
i128 exactOf(const compileTimeInt_ex& v) {
  return v.isSigned ? static_cast<i128>(v.value) : static_cast<i128>(static_cast<std::uint64_t>(v.value));
}

// Floor and truncating division on the reference integers.
i128 floorDiv(i128 a, i128 b) {
  // The divisor must not be zero; the reference functions test for that before they call.
  i128 q = a / b;
  // C++ division truncates toward zero, so an inexact quotient with operands of different sign is
  // one too high. For -7 and 2, q is -3 with remainder -1 and becomes -4; for -8 and 2 nothing is
  // left over and -4 stays.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Pairs a model function, which reports failure by throwing, with its reference, which reports a
// zero divisor by an empty result.
struct operation {
  const char* name;
  compileTimeInt_ex (*model)(const compileTimeInt_ex&, const compileTimeInt_ex&);
  std::optional<i128> (*reference)(i128, i128); // empty: division by zero
};

const operation operations[] = {
    {"+", _add_ex, [](i128 a, i128 b) -> std::optional<i128> { return a + b; }},
    {"-", _sub_ex, [](i128 a, i128 b) -> std::optional<i128> { return a - b; }},
    {"*", _mul_ex, [](i128 a, i128 b) -> std::optional<i128> { return a * b; }},
    {"div", _idiv2_ex,
     [](i128 a, i128 b) -> std::optional<i128> {
       if (b == 0) return std::nullopt;
       return floorDiv(a, b);
     }},
    {"mod", _mod2_ex,
     [](i128 a, i128 b) -> std::optional<i128> {
       if (b == 0) return std::nullopt;
       // Goes with the floor quotient, so the result takes the sign of the divisor: -7 mod 2 is -7
       // - (-4 * 2) = 1.
       return a - floorDiv(a, b) * b;
     }},
    {"quot", _quot2_ex,
     [](i128 a, i128 b) -> std::optional<i128> {
       if (b == 0) return std::nullopt;
       return a / b;
     }},
    {"rem", _rem2_ex,
     [](i128 a, i128 b) -> std::optional<i128> {
       if (b == 0) return std::nullopt;
       // Goes with the truncated quotient, so the result takes the sign of the dividend: -7 rem 2
       // is -1.
       return a % b;
     }},
};

// The standard streams have no output for __int128, so the digits for the failure messages are
// produced by hand.
std::string text(i128 v) {
  // The digit loop does not run for zero and would leave an empty text.
  if (v == 0) return "0";
  const bool negative = v < 0;
  // The magnitude is formed in unsigned arithmetic, where negating even the lowest 128-bit value
  // is well defined.
  unsigned __int128 m = negative ? static_cast<unsigned __int128>(0) - static_cast<unsigned __int128>(v)
                                 : static_cast<unsigned __int128>(v);
  std::string digits;
  while (m != 0) {
    // Digits come off from the right, so each goes to the front.
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
    m /= 10;
  }
  return negative ? "-" + digits : digits;
}

TEST(CompileTimeIntBoundaries, EveryOperationAgreesWithExactArithmetic) {
  const auto values = boundaryValues();
  for (const operation& op : operations) {
    for (const compileTimeInt_ex& a : values) {
      for (const compileTimeInt_ex& b : values) {
        const i128 x = exactOf(a), y = exactOf(b);
        // Names the failing case with both marks, such as `-1s div 1u`.
        const std::string where =
            text(x) + (a.isSigned ? "s " : "u ") + op.name + " " + text(y) + (b.isSigned ? "s" : "u");
        // Worked out first, so that both the normal path and the catch block can judge the model
        // against it.
        const std::optional<i128> expected = op.reference(x, y);
        try {
          const compileTimeInt_ex got = op.model(a, b);
          // Has to stop the test, since the next lines dereference expected.
          ASSERT_TRUE(expected.has_value()) << where << ": no division by zero raised";
          ASSERT_TRUE(*expected >= lowest && *expected <= highest) << where << ": no overflow raised";
          EXPECT_EQ(exactOf(got), *expected) << where;
          // Zero counts as not negative, so 1 - 1 must come back marked unsigned even for two
          // signed operands.
          EXPECT_EQ(got.isSigned, *expected < 0) << where << ": mark";
        } catch (const compileTimeIntError& e) {
          if (!expected) {
            EXPECT_EQ(e.getKind(), compileTimeIntError::kind::divideByZero) << where;
          } else {
            // An error is right only if the exact result is out of range; one raised for a
            // representable result fails here.
            EXPECT_TRUE(*expected < lowest || *expected > highest)
                << where << ": spurious error, exact " << text(*expected);
            EXPECT_EQ(e.getKind(), compileTimeIntError::kind::overflow) << where;
          }
        }
      }
    }
  }
}

TEST(CompileTimeIntBoundaries, NegationAndOrderAgreeWithExactArithmetic) {
  const auto values = boundaryValues();
  for (const compileTimeInt_ex& a : values) {
    const i128 x = exactOf(a);
    try {
      const compileTimeInt_ex got = _neg_ex(a);
      // Negating -2^63 gives 2^63, which fits as unsigned, whereas negating 2^63-1 is still in
      // range and negating 2^64-1 is not and must throw.
      EXPECT_TRUE(-x >= lowest && -x <= highest) << text(x);
      EXPECT_EQ(exactOf(got), -x) << text(x);
    } catch (const compileTimeIntError&) {
      EXPECT_TRUE(-x < lowest || -x > highest) << text(x);
    }
    // The order follows the exact values across marks: 2^64-1 unsigned is greater than 1 signed,
    // although its bits read as -1.
    for (const compileTimeInt_ex& b : values) {
      const i128 y = exactOf(b);
      const auto expected =
          x < y ? basicTypes::compareResult::less
                : (x == y ? basicTypes::compareResult::equal : basicTypes::compareResult::greater);
      EXPECT_EQ(_compareExact_ex(a, b), expected) << text(x) << " vs " << text(y);
    }
  }
}

} // namespace
