// The compiler's arithmetic on compile-time integers: conversions to and from 32-bit and real
// values, addition, subtraction, multiplication, the division family (div, mod, quot, rem) and
// comparisons, all checked. Every function is pure; failures raise compileTimeIntError.
#pragma once

#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/Support/basicTypes/compileTimeInt.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cvx::compiler::compileTimeIntSupport {

using basicTypes::compareResult;
using basicTypes::compileTimeInt_ex;
using basicTypes::unifyOperationKind;

// --- Conversions -------------------------------------------------------------------------------
// An unsigned 64-bit number written in decimal, or in hexadecimal after "0x" / octal after "0o";
// the result keeps its 64 bits, so 9223372036854775808 and above read back negative.
// notANumber for any other text or a number above 18446744073709551615.
compileTimeInt string2CompilerInt(std::u16string_view text);
// The real nearest to the signed view (ties to even).
compileTimeFloat _compilerInt2Float(compileTimeInt v);
compileTimeInt _int32ToCompilerInt(std::int32_t v);
compileTimeInt _uns32ToCompilerInt(std::uint32_t v);
// Empty unless the signed view lies in -2147483648 .. 2147483647.
std::optional<std::int32_t> _tryCompilerInt2int32(compileTimeInt v);
// As _tryCompilerInt2int32; outside the range "Unsupported: <value>" (unsupported).
std::int32_t _compilerInt2int32(compileTimeInt v);
// The signed view must lie in 0 .. 4294967295, else "Unsupported: <value>" (unsupported).
std::uint32_t _compilerInt2UInt32(compileTimeInt v);
// The low 32 bits.
std::uint32_t _compilerInt2UInt32_unchecked(compileTimeInt v);
// Decimal text of the signed view when isSigned, of the unsigned view otherwise.
std::u16string _compilerInt2String_ex(const compileTimeInt_ex& v);

// --- Arithmetic on plain values (overflow raises compileTimeIntError::kind::overflow) --------------
compileTimeInt _add_s(compileTimeInt a, compileTimeInt b);
compileTimeInt _add_u(compileTimeInt a, compileTimeInt b);
compileTimeInt _sub_s(compileTimeInt a, compileTimeInt b);
compileTimeInt _sub_u(compileTimeInt a, compileTimeInt b); // a below b (unsigned) overflows
// Signed product; overflow exactly when the true product lies outside the signed 64-bit range.
compileTimeInt _mul(compileTimeInt a, compileTimeInt b);
// Unsigned product; overflow exactly when the true product exceeds 18446744073709551615.
compileTimeInt _mul_u(compileTimeInt a, compileTimeInt b);
// The division family on signed views, exact in 64 bits: div rounds toward negative infinity
// (mod has the sign of b), quot toward zero (rem has the sign of a). A zero divisor raises
// divideByZero; -9223372036854775808 by -1 overflows for div and quot (mod and rem give 0).
compileTimeInt _idiv2(compileTimeInt a, compileTimeInt b);
compileTimeInt _quot2(compileTimeInt a, compileTimeInt b);
compileTimeInt _mod2(compileTimeInt a, compileTimeInt b);
compileTimeInt _rem2(compileTimeInt a, compileTimeInt b);

// --- Comparisons ---------------------------------------------------------------------------------
compareResult _cmpCompilerInt(compileTimeInt a, compileTimeInt b);
compareResult _cmpCompilerInt_asUnsigned(compileTimeInt a, compileTimeInt b);
// Unsigned when kind is unifyas_unsigned, signed for every other kind.
bool isGreater(unifyOperationKind kind, compileTimeInt a, compileTimeInt b);
bool isGreaterOrEqual(unifyOperationKind kind, compileTimeInt a, compileTimeInt b);
bool isEqual(unifyOperationKind kind, compileTimeInt a, compileTimeInt b);
bool isLess(unifyOperationKind kind, compileTimeInt a, compileTimeInt b);
bool isPositiveOrNull(compileTimeInt a);

// --- Values with signedness --------------------------------------------------------------------
// The model of every operation below: a value means the number its flag says (an unsigned value
// of 9223372036854775808 or more takes part with its unsigned value), the operation is computed
// exactly in 128 bits, and the result must lie in -9223372036854775808 .. 18446744073709551615,
// else overflow. A result is flagged signed when it is negative, unsigned otherwise.
compileTimeInt_ex _add_ex(const compileTimeInt_ex& a, const compileTimeInt_ex& b);
compileTimeInt_ex _sub_ex(const compileTimeInt_ex& a, const compileTimeInt_ex& b);
compileTimeInt_ex _mul_ex(const compileTimeInt_ex& a, const compileTimeInt_ex& b);
// 0 - a.
compileTimeInt_ex _neg_ex(const compileTimeInt_ex& a);
// The order of the two numbers the values mean (flags taken into account).
compareResult _compareExact_ex(const compileTimeInt_ex& a, const compileTimeInt_ex& b);
// The real nearest to the number the value means (ties to even).
compileTimeFloat _compilerIntEx2Float(const compileTimeInt_ex& a);
// The value as a number of the model, flagged by its sign; overflow outside the model's range.
compileTimeInt_ex _fromExact(__int128 exact);
__int128 _toExact(const compileTimeInt_ex& a);
// The division family on the values each operand's flag says (an unsigned operand of
// 9223372036854775808 or more takes part with its unsigned value), computed exactly. The result
// is flagged signed when negative; a non-negative result above the signed range stays unsigned;
// a negative result below -9223372036854775808 overflows. A zero divisor raises divideByZero.
compileTimeInt_ex _idiv2_ex(const compileTimeInt_ex& a, const compileTimeInt_ex& b);
compileTimeInt_ex _quot2_ex(const compileTimeInt_ex& a, const compileTimeInt_ex& b);
compileTimeInt_ex _mod2_ex(const compileTimeInt_ex& a, const compileTimeInt_ex& b);
compileTimeInt_ex _rem2_ex(const compileTimeInt_ex& a, const compileTimeInt_ex& b);
// The two values compared signed; the flags play no part.
compareResult _cmpCompilerInt_ex(const compileTimeInt_ex& a, const compileTimeInt_ex& b);
// The kind-taking tests with the kind chosen by _getActualIntegralUnifyKind.
bool isGreater_ex(unifyOperationKind kind, const compileTimeInt_ex& a, const compileTimeInt_ex& b);
bool isGreaterOrEqual_ex(unifyOperationKind kind, const compileTimeInt_ex& a, const compileTimeInt_ex& b);
bool isEqual_ex(unifyOperationKind kind, const compileTimeInt_ex& a, const compileTimeInt_ex& b);
bool isLess_ex(unifyOperationKind kind, const compileTimeInt_ex& a, const compileTimeInt_ex& b);
// Unsigned values are never negative; signed ones when at least 0.
bool isPositiveOrNull_ex(const compileTimeInt_ex& a);
// Two unsigned operands compare unsigned, two signed ones signed; mixed ones as kind says.
unifyOperationKind _getActualIntegralUnifyKind(unifyOperationKind kind, bool aIsSigned, bool bIsSigned);

inline std::u16string classInfo() {
  return u"basicTypes/compileTimeIntSupport";
}

} // namespace cvx::compiler::compileTimeIntSupport
