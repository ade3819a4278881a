// Compile-time integer arithmetic: the division family over its sign cases, exact overflow
// tests for sums, differences and products, the signedness rules of the flagged values, and
// the conversions with their range errors.
#include "cvxc/Support/basicTypes/compileTimeIntDiagnostic.h"
#include "cvxc/Support/basicTypes/compileTimeIntSupport.h"
#include "cvxc/Support/messageMgr/messageMgr.h"

#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <optional>

namespace {

using namespace cvx::compiler;
using namespace cvx::compiler::compileTimeIntSupport;
using basicTypes::compareResult;
using basicTypes::compileTimeInt_ex;
using basicTypes::unifyOperationKind;
using Kind = compileTimeIntError::kind;

// Also serves as the bit pattern of 2^63: u(minI64) stands for 9223372036854775808.
constexpr compileTimeInt minI64 = std::numeric_limits<compileTimeInt>::min();
constexpr compileTimeInt maxI64 = std::numeric_limits<compileTimeInt>::max();
constexpr compileTimeInt allBits = -1; // 18446744073709551615 unsigned
// Doubling it gives 2^63, the first value that leaves the signed range but still fits the unsigned
// one.
constexpr compileTimeInt p62 = compileTimeInt{1} << 62;

// s and u mark the same 64 bits as signed or unsigned without changing them, so u(-2) stands for
// 18446744073709551614.
compileTimeInt_ex s(compileTimeInt v) {
  return {v, true};
}
compileTimeInt_ex u(compileTimeInt v) {
  return {v, false};
}

// Runs f and gives the kind of the error it throws. If nothing is thrown, the failure is recorded
// before the placeholder kind is returned, so even a test that expects notANumber cannot pass by
// accident. Other exception types pass through.
template <typename F> Kind errorKind(F&& f) {
  try {
    f();
  } catch (const compileTimeIntError& e) {
    return e.getKind();
  }
  ADD_FAILURE() << "no compileTimeIntError";
  return Kind::notANumber;
}

// div and mod belong to floor division, quot and rem to truncating division. They differ only for
// inexact quotients with operands of different sign: 7 by -2 gives -4 and -1 against -3 and 1.
struct divisionCase {
  compileTimeInt a, b, div, mod, quot, rem;
};

TEST(CompileTimeIntDivision, SignCasesAndWideOperands) {
  const divisionCase cases[] = {
      {7, 2, 3, 1, 3, 1},
      {-7, 2, -4, 1, -3, -1},
      {7, -2, -4, -1, -3, 1},
      {-7, -2, 3, -1, 3, -1},
      {-8, 2, -4, 0, -4, 0},
      {4294967295, 2, 2147483647, 1, 2147483647, 1},
      // Beyond 32 bits the result is still exact.
      {-1, 4294967295, -1, 4294967294, 0, -1},
      {4294967296, 2, 2147483648, 0, 2147483648, 0},
      {10, 4294967295, 0, 10, 0, 10},
      {maxI64, -maxI64, -1, 0, -1, 0},
      {minI64, 3, -3074457345618258603, 1, -3074457345618258602, -2},
      {minI64, -1, 0 /*overflow*/, 0, 0 /*overflow*/, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " / " << c.b);
    // The remainders are checked before the overflow branch because they exist for every row:
    // minI64 by -1 leaves 0 even though its quotient does not fit.
    EXPECT_EQ(_mod2(c.a, c.b), c.mod);
    EXPECT_EQ(_rem2(c.a, c.b), c.rem);
    // The quotient would be 2^63, one above the signed range in which the plain forms work. The
    // flagged forms can return it as unsigned, as the table of the next division test shows.
    if (c.a == minI64 && c.b == -1) {
      EXPECT_EQ(errorKind([&] { _idiv2(c.a, c.b); }), Kind::overflow);
      EXPECT_EQ(errorKind([&] { _quot2(c.a, c.b); }), Kind::overflow);
      // Skips the zeros that merely fill the div and quot columns of this row.
      continue;
    }
    EXPECT_EQ(_idiv2(c.a, c.b), c.div);
    EXPECT_EQ(_quot2(c.a, c.b), c.quot);
  }
}

TEST(CompileTimeIntDivision, ZeroDivisorIsItsOwnError) {
  EXPECT_EQ(errorKind([] { _idiv2(5, 0); }), Kind::divideByZero);
  EXPECT_EQ(errorKind([] { _rem2(5, 0); }), Kind::divideByZero);
  EXPECT_EQ(errorKind([] { _mod2_ex(u(5), u(0)); }), Kind::divideByZero);
  // Caught by hand, since errorKind gives only the kind and the text is wanted here.
  try {
    _quot2_ex(s(1), s(0));
    FAIL();
  } catch (const compileTimeIntError& e) {
    EXPECT_EQ(e.text(), u"Integral divide by zero");
  }
}

struct exDivisionCase {
  compileTimeInt_ex a, b, div, mod, quot, rem;
};

TEST(CompileTimeIntDivision, FlaggedValuesFollowTheirSignedness) {
  // Results that are not negative are expected with the unsigned mark, whatever the operands had:
  // -7 mod 2 is u(1). In the second row u(-7) is 18446744073709551609, so halving it gives
  // 9223372036854775804, or 0x7FFFFFFFFFFFFFFC, with 1 left over.
  const exDivisionCase cases[] = {
      {s(-7), s(2), s(-4), u(1), s(-3), s(-1)},
      {u(-7), u(2), u(0x7FFFFFFFFFFFFFFC), u(1), u(0x7FFFFFFFFFFFFFFC), u(1)},
      // 18446744073709551615 unsigned by 3 and by -1 signed.
      {u(allBits), u(3), u(6148914691236517205), u(0), u(6148914691236517205), u(0)},
      {u(allBits), s(2), u(maxI64), u(1), u(maxI64), u(1)},
      // The true quotient 9223372036854775808 is above the signed range: it stays unsigned.
      {s(minI64), s(-1), u(minI64), u(0), u(minI64), u(0)},
      {u(minI64), s(-2), s(-(compileTimeInt{1} << 62)), u(0), s(-(compileTimeInt{1} << 62)), u(0)},
  };
  for (const auto& c : cases) {
    // The trace shows the raw signed value with its mark, so 18446744073709551615 appears as
    // `-1u`.
    SCOPED_TRACE(testing::Message() << c.a.value << (c.a.isSigned ? "s" : "u") << " / " << c.b.value
                                    << (c.b.isSigned ? "s" : "u"));
    EXPECT_EQ(_idiv2_ex(c.a, c.b), c.div);
    EXPECT_EQ(_mod2_ex(c.a, c.b), c.mod);
    EXPECT_EQ(_quot2_ex(c.a, c.b), c.quot);
    EXPECT_EQ(_rem2_ex(c.a, c.b), c.rem);
  }
  // A negative result below the signed range has no representation.
  EXPECT_EQ(errorKind([] { _quot2_ex(u(allBits), s(-1)); }), Kind::overflow);
}

TEST(CompileTimeIntArithmetic, OverflowIsExact) {
  // The sum is 2^64, one above the largest representable value.
  EXPECT_EQ(errorKind([] { _add_ex(u(allBits), u(1)); }), Kind::overflow);
  // Values, not marks: the unsigned operand takes part as 18446744073709551615.
  EXPECT_EQ(errorKind([] { _add_ex(u(allBits), s(1)); }), Kind::overflow);
  // 18446744073709551615 - 1 is 18446744073709551614, whose bits read as -2.
  EXPECT_EQ(_add_ex(u(allBits), s(-1)), u(-2));
  EXPECT_EQ(_add_ex(s(-3), s(8)), u(5));
  // The sum 5 comes back unsigned, and negating it has to bring the signed mark back.
  EXPECT_EQ(_neg_ex(_add_ex(s(-3), s(8))), s(-5));
  // -1 - (2^63 - 1) is exactly -2^63, the lowest value allowed.
  EXPECT_EQ(_sub_ex(s(-1), s(maxI64)), s(minI64));
  EXPECT_EQ(errorKind([] { _sub_ex(s(-2), u(allBits)); }), Kind::overflow);
  // The operand stands for 2^63 + 1, so its negation lies one below the signed range; the next
  // line negates 2^63 itself, which just fits.
  EXPECT_EQ(errorKind([] { _neg_ex(u(minI64 + 1)); }), Kind::overflow);
  EXPECT_EQ(_neg_ex(u(minI64)), s(minI64));
  EXPECT_EQ(_neg_ex(s(minI64)), u(minI64));
  EXPECT_EQ(_add_ex(u(p62), u(p62)), u(minI64));
  // The signed form has no unsigned range to move to, so 2^63 is an overflow here although _add_ex
  // could return it.
  EXPECT_EQ(errorKind([] { _add_s(maxI64, 1); }), Kind::overflow);
  EXPECT_EQ(_sub_ex(u(3), u(5)), s(-2));
  EXPECT_EQ(_sub_ex(s(5), s(3)), u(2));
  EXPECT_EQ(errorKind([] { _sub_u(3, 5); }), Kind::overflow);
  EXPECT_EQ(errorKind([] { _sub_s(minI64, 1); }), Kind::overflow);

  // The product is 2^64, whose low 64 bits are all zero. A check that looked at the truncated
  // result alone would miss it.
  EXPECT_EQ(errorKind([] { _mul_ex(s(4294967296), s(4294967296)); }), Kind::overflow);
  EXPECT_EQ(errorKind([] { _mul_ex(u(4294967296), u(4294967296)); }), Kind::overflow);
  EXPECT_EQ(_mul_ex(s(-p62), s(2)), s(minI64)); // representable, so no overflow
  EXPECT_EQ(_mul_ex(s(minI64), s(1)), s(minI64));
  EXPECT_EQ(_mul_ex(s(minI64), s(-1)), u(minI64)); // 2^63 lies in the unsigned range
  EXPECT_EQ(errorKind([] { _mul_ex(u(allBits), s(2)); }), Kind::overflow);
  // -(2^64 - 1) is far below -2^63, so a negative product can overflow even when its magnitude
  // fits 64 bits.
  EXPECT_EQ(errorKind([] { _mul_ex(u(allBits), s(-1)); }), Kind::overflow);
  EXPECT_EQ(_mul_ex(u(minI64), u(1)), u(minI64));
  EXPECT_EQ(_mul_ex(u(p62), u(2)), u(minI64)); // 2^63 lies in the unsigned range
  // (2^63 - 1) * 2 is 2^64 - 2, still in range; the next line doubles 2^63 and is out.
  EXPECT_EQ(_mul_ex(u(0x7FFFFFFFFFFFFFFF), u(2)), u(-2));
  EXPECT_EQ(errorKind([] { _mul_ex(u(minI64), u(2)); }), Kind::overflow);
  EXPECT_EQ(_mul_ex(u(3), s(-2)), s(-6));
}

// The plain operations read both operands in one range: each pair of rows holds operands that
// overflow in one reading and not in the other.
struct plainCase {
  compileTimeInt (*operation)(compileTimeInt, compileTimeInt);
  compileTimeInt a, b;
  std::optional<compileTimeInt> result; // none: overflow
};

TEST(CompileTimeIntArithmetic, PlainFormsOverflowInTheirOwnRangeOnly) {
  // With allBits and 1 the unsigned sum is 2^64 and overflows, while the signed reading is -1 + 1
  // = 0. With p62 and 2 it is the signed product that overflows, and the unsigned one is 2^63,
  // stored as minI64.
  const plainCase cases[] = {
      {_add_s, maxI64, 1, std::nullopt},  {_add_u, maxI64, 1, minI64},
      {_add_u, allBits, 1, std::nullopt}, {_add_s, allBits, 1, 0},
      {_sub_s, minI64, 1, std::nullopt},  {_sub_u, minI64, 1, maxI64},
      {_sub_u, 0, 1, std::nullopt},       {_sub_s, 0, 1, -1},
      {_mul, p62, 2, std::nullopt},       {_mul_u, p62, 2, minI64},
      {_mul_u, allBits, 2, std::nullopt}, {_mul, allBits, 2, -2},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const plainCase& c = cases[i];
    // An empty result means the call must throw; dereferencing it would be undefined.
    if (c.result)
      EXPECT_EQ(c.operation(c.a, c.b), *c.result) << "case " << i;
    else
      EXPECT_EQ(errorKind([&] { c.operation(c.a, c.b); }), Kind::overflow) << "case " << i;
  }
}

TEST(CompileTimeIntComparison, KindAndFlags) {
  // Equal marks override the requested kind: both operands are unsigned, so 18446744073709551615
  // is compared with 1.
  EXPECT_TRUE(isGreater_ex(unifyOperationKind::unifyas_signed, u(allBits), u(1)));
  // With mixed marks the kind decides. Read as signed this is -1 > 1, hence false; the mixed pair
  // two lines below is read as unsigned and gives true.
  EXPECT_FALSE(isGreater_ex(unifyOperationKind::unifyas_signed, u(allBits), s(1)));
  EXPECT_FALSE(isGreater_ex(unifyOperationKind::unifyas_unsigned, s(-1), s(1)));
  EXPECT_TRUE(isGreater_ex(unifyOperationKind::unifyas_unsigned, s(-1), u(1)));
  EXPECT_TRUE(isLess(unifyOperationKind::unifyas_real, -1, 1));
  EXPECT_TRUE(isGreaterOrEqual(unifyOperationKind::unifyas_unsigned, -1, 1));
  EXPECT_TRUE(isEqual_ex(unifyOperationKind::unifyas_signed, u(allBits), s(-1)));
  // Mixed marks are compared as signed here, so allBits counts as -1, whereas the line after
  // forces the unsigned reading of the same bits.
  EXPECT_EQ(_cmpCompilerInt_ex(u(allBits), s(1)), compareResult::less);
  EXPECT_EQ(_cmpCompilerInt_asUnsigned(allBits, 1), compareResult::greater);
  EXPECT_TRUE(isPositiveOrNull_ex(u(allBits)));
  EXPECT_FALSE(isPositiveOrNull_ex(s(-1)));
  EXPECT_TRUE(isPositiveOrNull_ex(s(0)));
}

TEST(CompileTimeIntConversion, RangesAndTexts) {
  EXPECT_EQ(_compilerInt2UInt32(4294967295), 4294967295u);
  // 2^32 is the first value that no longer fits 32 unsigned bits.
  EXPECT_EQ(errorKind([] { _compilerInt2UInt32(4294967296); }), Kind::unsupported);
  EXPECT_EQ(errorKind([] { _compilerInt2UInt32(-1); }), Kind::unsupported);
  // The unchecked form keeps the low 32 bits: 2^32 becomes 0 and -1 becomes 4294967295.
  EXPECT_EQ(_compilerInt2UInt32_unchecked(4294967296), 0u);
  EXPECT_EQ(_compilerInt2UInt32_unchecked(-1), 4294967295u);
  // Same range as the throwing form below, but a value outside it yields an empty optional.
  EXPECT_FALSE(_tryCompilerInt2int32(2147483648).has_value());
  EXPECT_EQ(_tryCompilerInt2int32(-2147483648), -2147483648);
  try {
    _compilerInt2int32(2147483648);
    FAIL();
  } catch (const compileTimeIntError& e) {
    EXPECT_EQ(e.predicateName(), u"compilerInt2int32");
    EXPECT_EQ(e.text(), u"Unsupported: 2147483648");
  }
  EXPECT_EQ(_int32ToCompilerInt(-5), -5);
  EXPECT_EQ(_uns32ToCompilerInt(4294967295u), 4294967295);
  EXPECT_EQ(_compilerInt2String_ex(u(allBits)), u"18446744073709551615");
  EXPECT_EQ(_compilerInt2String_ex(s(allBits)), u"-1");
  EXPECT_EQ(_compilerInt2String_ex(s(minI64)), u"-9223372036854775808");
  // 2^63 - 1 has more significant bits than a double holds and rounds up to 2^63.
  EXPECT_EQ(_compilerInt2Float(maxI64), 9223372036854775808.0);
}

TEST(CompileTimeIntConversion, LiteralTexts) {
  // The plain result carries no mark, so literals above the signed range come back as their bit
  // pattern, here -1.
  EXPECT_EQ(string2CompilerInt(u"18446744073709551615"), -1);
  EXPECT_EQ(string2CompilerInt(u"9223372036854775808"), minI64);
  EXPECT_EQ(string2CompilerInt(u"0"), 0);
  EXPECT_EQ(string2CompilerInt(u"0xFFFFFFFF"), 4294967295);
  EXPECT_EQ(string2CompilerInt(u"0o17"), 15);
  // The second text is 2^64, one too large. A sign, a trailing letter, a prefix without digits and
  // a leading space are refused as well.
  for (const char16_t* bad : {u"", u"18446744073709551616", u"-1", u"12a", u"0x", u" 1"}) {
    EXPECT_EQ(errorKind([&] { string2CompilerInt(bad); }), Kind::notANumber);
  }
}

} // namespace

namespace {

using namespace cvx::compiler;

// Like errorKind, but hands back a copy of the whole error for reportError. A plain function
// pointer is enough because the calculations capture nothing.
compileTimeIntError caught(void (*f)()) {
  try {
    f();
  } catch (const compileTimeIntError& e) {
    return e;
  }
  ADD_FAILURE() << "no compileTimeIntError";
  // Only there to return something once the failure has been recorded.
  return compileTimeIntError(compileTimeIntError::kind::notANumber, u"", u"");
}

TEST(CompileTimeIntDiagnostic, ErrorsBecomeProgramDiagnostics) {
  using namespace compileTimeIntSupport;
  const struct {
    void (*calculation)();
    // 225 stands for a zero divisor. The other cases share 302, including the conversion out of
    // range and the literal that is too large, whose errors are not of the overflow kind.
    std::uint32_t code;
    const char16_t* text;
  } cases[] = {
      {[] {
         _idiv2_ex({7, true}, {0, false});
       },
       225, u"Division by zero"},
      {[] { _add_s(9223372036854775807, 1); }, 302,
       u"Numeric overflow for the value '9223372036854775807 + 1'"},
      {[] {
         // The text prints each operand by its mark, so the unsigned -1 appears as
         // 18446744073709551615.
         _mul_ex({-1, false}, {2, false});
       },
       302, u"Numeric overflow for the value '18446744073709551615 * 2'"},
      {[] {
         _quot2_ex({-1, false}, {-1, true});
       },
       302, u"Numeric overflow for the value '18446744073709551615 quot -1'"},
      {[] { _compilerInt2UInt32(-1); }, 302, u"Numeric overflow for the value '-1'"},
      {[] { string2CompilerInt(u"99999999999999999999"); }, 302,
       u"Numeric overflow for the value '99999999999999999999'"},
  };
  for (const auto& c : cases) {
    // Clears the messages of the previous case, without which the count of exactly one would fail
    // from the second case on.
    messageMgr::reset();
    reportError(basicTypes::cursor{}, caught(c.calculation));
    const auto messages = messageMgr::recordedMessages();
    // Stops before messages[0] is read from an empty list.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].level, message::severity::error);
    EXPECT_EQ(messages[0].code, c.code);
    EXPECT_EQ(messages[0].text, c.text);
  }
  // Keeps the last case's message from reaching later tests.
  messageMgr::reset();
}

} // namespace
