// Checked compile-time integer arithmetic. Products use the compiler's overflow builtins, so the
// overflow tests are exact; the division family works on sign and magnitude, so every quotient
// and remainder of two 64-bit values is computed exactly.
#include "cvxc/Support/basicTypes/compileTimeIntSupport.h"

#include "cvxc/Support/decimalText.h"
#include "cvxc/Support/enumTexts.h"
#include "platform/textEncoding.h"

#include <limits>
#include <type_traits>

namespace cvx::compiler {

// what_ is converted from the member text_, because the parameter text has been moved from by
// then. This relies on text_ being declared before what_, since members are initialized in
// declaration order.
compileTimeIntError::compileTimeIntError(kind k, std::u16string predicateName, std::u16string text,
                                         std::u16string expression)
    : kind_(k), predicateName_(std::move(predicateName)), text_(std::move(text)),
      expression_(std::move(expression)), what_(platform::utf16ToUtf8(text_)) {}

namespace compileTimeIntSupport {

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;

std::u16string signedText(i64 v) {
  return decimalText(v);
}

// The bits are reinterpreted before printing, so -1 is written as 18446744073709551615.
std::u16string unsignedText(i64 v) {
  return decimalText(static_cast<u64>(v));
}

// The expression "a <symbol> b" with the operands in their signed or unsigned view.
std::u16string expressionText(i64 a, std::u16string_view symbol, i64 b, bool asUnsigned) {
  const auto text = asUnsigned ? unsignedText : signedText;
  return text(a).append(u" ").append(symbol).append(u" ") + text(b);
}

// The expression may stay empty: toSigned does not know the operands, and plainDivision or
// exDivision catches its error and throws it again with the expression filled in.
[[noreturn]] void overflow(const char16_t* operation, std::u16string expression = {}) {
  throw compileTimeIntError(compileTimeIntError::kind::overflow, operation, u"Integral overflow",
                            std::move(expression));
}

[[noreturn]] void divideByZero(const char16_t* operation) {
  throw compileTimeIntError(compileTimeIntError::kind::divideByZero, operation, u"Integral divide by zero");
}

[[noreturn]] void unsupported(const char16_t* operation, compileTimeInt v) {
  throw compileTimeIntError(compileTimeIntError::kind::unsupported, operation,
                            u"Unsupported: " + signedText(v), signedText(v));
}

// Both operands must already have the same type and view; the callers cast first, since a signed
// and an unsigned argument mixed here would be compared after an implicit conversion.
compareResult compareValues(auto a, auto b) {
  return a < b ? compareResult::less : (a == b ? compareResult::equal : compareResult::greater);
}

// An exact integer as sign and magnitude; zero is never negative.
struct exactValue {
  bool negative = false;
  u64 magnitude = 0;
};

exactValue signedValue(i64 v) {
  // The negation is done in unsigned arithmetic because -2^63 has no positive counterpart in 64
  // signed bits; this way its magnitude comes out as 2^63.
  return v < 0 ? exactValue{true, u64{0} - static_cast<u64>(v)} : exactValue{false, static_cast<u64>(v)};
}

exactValue valueOf(const compileTimeInt_ex& v) {
  return v.isSigned ? signedValue(v.value) : exactValue{false, static_cast<u64>(v.value)};
}

// Drops the sign of a zero result. For -1 quot 2 the signs differ but the quotient is 0, and a
// zero left negative would be flagged signed by toEx.
exactValue make(bool negative, u64 magnitude) {
  return {negative && magnitude != 0, magnitude};
}

enum class divisionKind { div, mod, quot, rem };

// Divides the magnitudes once and derives the four results from q, r and the signs. For -7 and 2,
// q is 3 and r is 1: quot gives -3, rem -1, div -4 and mod 1. In each pair, quotient times b plus
// remainder gives a again, so a change to one rounding rule needs the matching change in its
// partner.
exactValue divide(divisionKind which, exactValue a, exactValue b, const char16_t* operation) {
  if (b.magnitude == 0) divideByZero(operation);
  const u64 q = a.magnitude / b.magnitude;
  const u64 r = a.magnitude % b.magnitude;
  const bool signsDiffer = a.negative != b.negative;
  switch (which) {
  case divisionKind::quot:
    return make(signsDiffer, q);
  case divisionKind::rem:
    return make(a.negative, r);
  case divisionKind::div:
    // Rounded toward negative infinity: one more in magnitude when inexact with mixed signs.
    // q + 1 cannot wrap: q is the largest magnitude only when b's magnitude is 1 and r is 0.
    return make(signsDiffer, signsDiffer && r != 0 ? q + 1 : q);
  case divisionKind::mod:
    // The result of mod takes the sign of the divisor: 7 mod -2 has r 1 and gives -(2 - 1) = -1.
    // When the signs agree, the sign of a is also that of b.
    return signsDiffer && r != 0 ? make(b.negative, b.magnitude - r) : make(a.negative, r);
  }
  return {};
}

// The signed 64-bit value of an exact value; overflow when it lies outside that range.
i64 toSigned(exactValue v, const char16_t* operation) {
  // The range is lopsided: magnitude 2^63 is accepted for a negative value but overflows for a
  // positive one. That is how -2^63 quot -1 is caught, whose exact result is +2^63.
  constexpr u64 minMagnitude = u64{1} << 63;
  if (v.negative) {
    if (v.magnitude > minMagnitude) overflow(operation);
    return static_cast<i64>(u64{0} - v.magnitude);
  }
  if (v.magnitude >= minMagnitude) overflow(operation);
  return static_cast<i64>(v.magnitude);
}

// A result with signedness: flagged signed when negative, unsigned otherwise.
compileTimeInt_ex toEx(exactValue v, const char16_t* operation) {
  // Any non-negative magnitude fits the unsigned view, so only negative results below -2^63 can
  // overflow. An example is unsigned 18446744073709551615 div signed -1.
  if (!v.negative) return {static_cast<i64>(v.magnitude), false};
  return {toSigned(v, operation), true};
}

std::u16string_view divisionSymbol(divisionKind which) {
  // The words stand in the order of the divisionKind enumerators; keep both in step when a kind is
  // added.
  return enumText<divisionKind::div, divisionKind::rem>(which, {u"div", u"mod", u"quot", u"rem"}, u"");
}

i64 plainDivision(divisionKind which, i64 a, i64 b, const char16_t* operation) {
  try {
    return toSigned(divide(which, signedValue(a), signedValue(b), operation), operation);
  } catch (const compileTimeIntError& e) {
    // Kind, operation name and text are carried over unchanged; only the expression is added, for
    // example "7 div 0".
    throw compileTimeIntError(e.getKind(), e.predicateName(), e.text(),
                              expressionText(a, divisionSymbol(which), b, false));
  }
}

// The flag of the result comes from its sign, not from the operands: signed 7 div signed 2 gives 3
// flagged unsigned. Operands with different signedness are divided by their mathematical values.
compileTimeInt_ex exDivision(divisionKind which, const compileTimeInt_ex& a, const compileTimeInt_ex& b,
                             const char16_t* operation) {
  try {
    return toEx(divide(which, valueOf(a), valueOf(b), operation), operation);
  } catch (const compileTimeIntError& e) {
    throw compileTimeIntError(
        e.getKind(), e.predicateName(), e.text(),
        _compilerInt2String_ex(a).append(u" ").append(divisionSymbol(which)).append(u" ") +
            _compilerInt2String_ex(b));
  }
}

// Overflow-checked addition, subtraction and multiplication: each stores the wrapped result and
// tells whether the exact one lies outside the result's type.
constexpr auto addOverflows = [](auto a, auto b, auto* r) { return __builtin_add_overflow(a, b, r); };
constexpr auto subOverflows = [](auto a, auto b, auto* r) { return __builtin_sub_overflow(a, b, r); };
constexpr auto mulOverflows = [](auto a, auto b, auto* r) { return __builtin_mul_overflow(a, b, r); };

// a and b taken as Value (i64 or u64) and combined by `op`; a result outside Value's range is the
// overflow error of `operation`, which shows the expression with `symbol`.
template <class Value, class Op>
compileTimeInt checked(Op op, compileTimeInt a, compileTimeInt b, const char16_t* operation,
                       std::u16string_view symbol) {
  Value r;
  // Operands and result share the type Value, so the overflow test follows the chosen view. The
  // bits of -1 plus 1 give 0 as i64, but as u64 they are 18446744073709551615 + 1 and overflow.
  if (op(static_cast<Value>(a), static_cast<Value>(b), &r))
    overflow(operation, expressionText(a, symbol, b, std::is_unsigned_v<Value>));
  // An unsigned result of 2^63 or more comes back as a negative compileTimeInt; the caller has to
  // keep reading it as unsigned.
  return static_cast<i64>(r);
}

int digitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  // 99 is larger than every base in use, so the one test against the base in string2CompilerInt
  // rejects foreign characters as well as digits too large for the base, such as 8 in octal.
  return 99;
}

} // namespace

// --- Conversions -------------------------------------------------------------------------------

compileTimeInt string2CompilerInt(std::u16string_view text) {
  // Builds the error without throwing it. It quotes the whole text, including a prefix already
  // removed from digits.
  const auto notANumber = [&]() -> compileTimeIntError {
    return compileTimeIntError(compileTimeIntError::kind::notANumber, u"string2CompilerInt",
                               u"The text '" + std::u16string(text) + u"' is not an unsigned 64-bit number",
                               std::u16string(text));
  };
  std::u16string_view digits = text;
  u64 base = 10;
  // A prefix counts only when something follows it. A bare "0x" is therefore read as decimal and
  // rejected at the x, while "0x1F" gives 31 and "0o17" gives 15.
  if (digits.size() > 2 && digits[0] == u'0' && (digits[1] == u'x' || digits[1] == u'X')) {
    base = 16;
    digits.remove_prefix(2);
  } else if (digits.size() > 2 && digits[0] == u'0' && (digits[1] == u'o' || digits[1] == u'O')) {
    base = 8;
    digits.remove_prefix(2);
  }
  if (digits.empty()) throw notANumber();
  u64 value = 0;
  for (const char16_t c : digits) {
    const int d = digitValue(c);
    if (static_cast<u64>(d) >= base) throw notANumber();
    // The multiplication and the addition can each overflow: 18446744073709551616 passes the last
    // multiplication with ...610 and fails when 6 is added. Too large a number is reported as
    // notANumber, not as overflow.
    if (__builtin_mul_overflow(value, base, &value) ||
        __builtin_add_overflow(value, static_cast<u64>(d), &value)) {
      throw notANumber();
    }
  }
  // Values from 2^63 up come back negative: "0xFFFFFFFFFFFFFFFF" gives -1, to be read as unsigned.
  return static_cast<compileTimeInt>(value);
}

compileTimeFloat _compilerInt2Float(compileTimeInt v) {
  // A double holds 53 significant bits, so larger values may be rounded: 9007199254740993 becomes
  // 9007199254740992.
  return static_cast<compileTimeFloat>(v);
}

compileTimeInt _int32ToCompilerInt(std::int32_t v) {
  return v;
}

compileTimeInt _uns32ToCompilerInt(std::uint32_t v) {
  // The widening fills with zeros, so 4294967295 stays positive and does not become -1.
  return v;
}

std::optional<std::int32_t> _tryCompilerInt2int32(compileTimeInt v) {
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(v);
}

// The throwing form of _tryCompilerInt2int32, for callers that want a diagnostic instead of an
// empty result.
std::int32_t _compilerInt2int32(compileTimeInt v) {
  const auto narrow = _tryCompilerInt2int32(v);
  if (!narrow) unsupported(u"compilerInt2int32", v);
  return *narrow;
}

std::uint32_t _compilerInt2UInt32(compileTimeInt v) {
  // v is taken in its signed view, so an unsigned value of 2^63 or more is negative here and is
  // rejected too.
  if (v < 0 || v > std::numeric_limits<std::uint32_t>::max()) unsupported(u"compilerInt2UInt32", v);
  return static_cast<std::uint32_t>(v);
}

std::uint32_t _compilerInt2UInt32_unchecked(compileTimeInt v) {
  // Keeps the low 32 bits and drops the rest without an error: -1 gives 4294967295 and 4294967296
  // gives 0.
  return static_cast<std::uint32_t>(static_cast<u64>(v));
}

std::u16string _compilerInt2String_ex(const compileTimeInt_ex& v) {
  return v.isSigned ? signedText(v.value) : unsignedText(v.value);
}

// --- Arithmetic on plain values ------------------------------------------------------------------

compileTimeInt _add_s(compileTimeInt a, compileTimeInt b) {
  return checked<i64>(addOverflows, a, b, u"add_s", u"+");
}

compileTimeInt _add_u(compileTimeInt a, compileTimeInt b) {
  return checked<u64>(addOverflows, a, b, u"add_u", u"+");
}

compileTimeInt _sub_s(compileTimeInt a, compileTimeInt b) {
  return checked<i64>(subOverflows, a, b, u"sub_s", u"-");
}

compileTimeInt _sub_u(compileTimeInt a, compileTimeInt b) {
  // A difference below zero is an overflow here: 0 - 1 raises the error, while _sub_s returns -1.
  return checked<u64>(subOverflows, a, b, u"sub_u", u"-");
}

compileTimeInt _mul(compileTimeInt a, compileTimeInt b) {
  return checked<i64>(mulOverflows, a, b, u"mul", u"*");
}

compileTimeInt _mul_u(compileTimeInt a, compileTimeInt b) {
  return checked<u64>(mulOverflows, a, b, u"mul_u", u"*");
}

// Rounds toward negative infinity and pairs with _mod2, whereas _quot2 rounds toward zero and
// pairs with _rem2. Besides a zero divisor, -2^63 divided by -1 raises an error.
compileTimeInt _idiv2(compileTimeInt a, compileTimeInt b) {
  return plainDivision(divisionKind::div, a, b, u"idiv2");
}

compileTimeInt _quot2(compileTimeInt a, compileTimeInt b) {
  return plainDivision(divisionKind::quot, a, b, u"quot2");
}

compileTimeInt _mod2(compileTimeInt a, compileTimeInt b) {
  return plainDivision(divisionKind::mod, a, b, u"mod2");
}

compileTimeInt _rem2(compileTimeInt a, compileTimeInt b) {
  return plainDivision(divisionKind::rem, a, b, u"rem2");
}

// --- Comparisons ---------------------------------------------------------------------------------

compareResult _cmpCompilerInt(compileTimeInt a, compileTimeInt b) {
  return compareValues(a, b);
}

compareResult _cmpCompilerInt_asUnsigned(compileTimeInt a, compileTimeInt b) {
  // In this order negative values come after all non-negative ones, since -1 reads as the largest
  // unsigned value.
  return compareValues(static_cast<u64>(a), static_cast<u64>(b));
}

namespace {
compareResult compareAs(unifyOperationKind kind, compileTimeInt a, compileTimeInt b) {
  // Only unifyas_unsigned selects the unsigned order; any other kind is compared as signed.
  return kind == unifyOperationKind::unifyas_unsigned ? _cmpCompilerInt_asUnsigned(a, b)
                                                      : _cmpCompilerInt(a, b);
}
} // namespace

bool isGreater(unifyOperationKind kind, compileTimeInt a, compileTimeInt b) {
  return compareAs(kind, a, b) == compareResult::greater;
}

bool isGreaterOrEqual(unifyOperationKind kind, compileTimeInt a, compileTimeInt b) {
  return compareAs(kind, a, b) != compareResult::less;
}

bool isEqual(unifyOperationKind kind, compileTimeInt a, compileTimeInt b) {
  return compareAs(kind, a, b) == compareResult::equal;
}

bool isLess(unifyOperationKind kind, compileTimeInt a, compileTimeInt b) {
  return compareAs(kind, a, b) == compareResult::less;
}

bool isPositiveOrNull(compileTimeInt a) {
  // Zero counts as well, and the value is read as signed, so an unsigned value with the top bit
  // set gives false. isPositiveOrNull_ex takes the signedness into account.
  return a >= 0;
}

// --- Values with signedness --------------------------------------------------------------------

__int128 _toExact(const compileTimeInt_ex& a) {
  // The step through u64 matters: widening the signed value directly would copy the sign bit and
  // turn 18446744073709551615 into -1.
  return a.isSigned ? static_cast<__int128>(a.value) : static_cast<__int128>(static_cast<u64>(a.value));
}

compileTimeInt_ex _fromExact(__int128 exact) {
  constexpr __int128 lowest = -(static_cast<__int128>(1) << 63);
  constexpr __int128 highest = (static_cast<__int128>(1) << 64) - 1;
  // The accepted range joins both views, -2^63 to 2^64 - 1. Non-negative results are flagged
  // unsigned even if they would fit the signed view, the same rule as in toEx.
  if (exact < lowest || exact > highest) overflow(u"fromExact");
  if (exact < 0) return {static_cast<i64>(exact), true};
  return {static_cast<i64>(static_cast<u64>(exact)), false};
}

namespace {
// The exact result of one operation, overflow naming the operation and its operands.
compileTimeInt_ex exactResult(__int128 exact, const char16_t* operation, const compileTimeInt_ex& a,
                              const char16_t* symbol, const compileTimeInt_ex& b) {
  try {
    return _fromExact(exact);
  } catch (const compileTimeIntError&) {
    // The error of _fromExact names only itself, so it is replaced by one that names the real
    // operation and shows both operands.
    overflow(operation, _compilerInt2String_ex(a) + u" " + symbol + u" " + _compilerInt2String_ex(b));
  }
}
} // namespace

compileTimeInt_ex _add_ex(const compileTimeInt_ex& a, const compileTimeInt_ex& b) {
  // Both operands lie between -2^63 and 2^64 - 1, so the 128-bit sum is exact and only the final
  // range test can fail. The same holds for the difference in _sub_ex.
  return exactResult(_toExact(a) + _toExact(b), u"add_ex", a, u"+", b);
}

compileTimeInt_ex _sub_ex(const compileTimeInt_ex& a, const compileTimeInt_ex& b) {
  return exactResult(_toExact(a) - _toExact(b), u"sub_ex", a, u"-", b);
}

compileTimeInt_ex _mul_ex(const compileTimeInt_ex& a, const compileTimeInt_ex& b) {
  // Both magnitudes lie below 2^64, so their product fits 128 unsigned bits exactly.
  const __int128 x = _toExact(a), y = _toExact(b);
  const auto magnitude = [](__int128 v) {
    return v < 0 ? static_cast<unsigned __int128>(0) - static_cast<unsigned __int128>(v)
                 : static_cast<unsigned __int128>(v);
  };
  const unsigned __int128 product = magnitude(x) * magnitude(y);
  const bool negative = (x < 0) != (y < 0);
  // The limit must be tested before the product is cast to signed: (2^64 - 1) squared needs the
  // top bit of the 128 and would not fit __int128. The lower limit for negative products matches
  // the lowest signed value, 2^63 in magnitude.
  const unsigned __int128 limit =
      negative ? static_cast<unsigned __int128>(1) << 63 : (static_cast<unsigned __int128>(1) << 64) - 1;
  if (product > limit) overflow(u"mul_ex", _compilerInt2String_ex(a) + u" * " + _compilerInt2String_ex(b));
  const __int128 exact = negative ? -static_cast<__int128>(product) : static_cast<__int128>(product);
  // The product is already within range at this point, so this call only sets the signedness of
  // the result.
  return exactResult(exact, u"mul_ex", a, u"*", b);
}

compileTimeInt_ex _neg_ex(const compileTimeInt_ex& a) {
  try {
    // The lowest signed value negates to 2^63 flagged unsigned without an error. Only unsigned
    // values above 2^63 overflow, as their negation lies below -2^63.
    return _fromExact(-_toExact(a));
  } catch (const compileTimeIntError&) {
    overflow(u"neg_ex", u"-" + _compilerInt2String_ex(a));
  }
}

compareResult _compareExact_ex(const compileTimeInt_ex& a, const compileTimeInt_ex& b) {
  // Orders by mathematical value: unsigned 18446744073709551615 is greater than signed -1,
  // although both have the same bits.
  return compareValues(_toExact(a), _toExact(b));
}

compileTimeFloat _compilerIntEx2Float(const compileTimeInt_ex& a) {
  // The flag picks the view before the conversion; the same bits give -1.0 or about 1.8e19.
  return a.isSigned ? static_cast<compileTimeFloat>(a.value)
                    : static_cast<compileTimeFloat>(static_cast<u64>(a.value));
}

compileTimeInt_ex _idiv2_ex(const compileTimeInt_ex& a, const compileTimeInt_ex& b) {
  return exDivision(divisionKind::div, a, b, u"idiv2_ex");
}

compileTimeInt_ex _quot2_ex(const compileTimeInt_ex& a, const compileTimeInt_ex& b) {
  return exDivision(divisionKind::quot, a, b, u"quot2_ex");
}

compileTimeInt_ex _mod2_ex(const compileTimeInt_ex& a, const compileTimeInt_ex& b) {
  return exDivision(divisionKind::mod, a, b, u"mod2_ex");
}

compileTimeInt_ex _rem2_ex(const compileTimeInt_ex& a, const compileTimeInt_ex& b) {
  return exDivision(divisionKind::rem, a, b, u"rem2_ex");
}

compareResult _cmpCompilerInt_ex(const compileTimeInt_ex& a, const compileTimeInt_ex& b) {
  // Compares the signed views whatever the flags say, unlike _compareExact_ex.
  return _cmpCompilerInt(a.value, b.value);
}

// When both operands have the same signedness, that replaces a kind that says otherwise; with
// mixed signedness the requested kind stands. Signed -1 against unsigned 5 is thus less under
// unifyas_signed but greater under unifyas_unsigned.
unifyOperationKind _getActualIntegralUnifyKind(unifyOperationKind kind, bool aIsSigned, bool bIsSigned) {
  if (kind == unifyOperationKind::unifyas_signed && !aIsSigned && !bIsSigned) {
    return unifyOperationKind::unifyas_unsigned;
  }
  if (kind == unifyOperationKind::unifyas_unsigned && aIsSigned && bIsSigned) {
    return unifyOperationKind::unifyas_signed;
  }
  return kind;
}

bool isGreater_ex(unifyOperationKind kind, const compileTimeInt_ex& a, const compileTimeInt_ex& b) {
  return isGreater(_getActualIntegralUnifyKind(kind, a.isSigned, b.isSigned), a.value, b.value);
}

bool isGreaterOrEqual_ex(unifyOperationKind kind, const compileTimeInt_ex& a, const compileTimeInt_ex& b) {
  return isGreaterOrEqual(_getActualIntegralUnifyKind(kind, a.isSigned, b.isSigned), a.value, b.value);
}

bool isEqual_ex(unifyOperationKind kind, const compileTimeInt_ex& a, const compileTimeInt_ex& b) {
  // Equality depends on the bits alone, so either kind gives the same answer: signed -1 equals
  // unsigned 18446744073709551615 here.
  return isEqual(_getActualIntegralUnifyKind(kind, a.isSigned, b.isSigned), a.value, b.value);
}

bool isLess_ex(unifyOperationKind kind, const compileTimeInt_ex& a, const compileTimeInt_ex& b) {
  return isLess(_getActualIntegralUnifyKind(kind, a.isSigned, b.isSigned), a.value, b.value);
}

bool isPositiveOrNull_ex(const compileTimeInt_ex& a) {
  // The flag is tested first because an unsigned value with the top bit set is negative in the
  // stored field.
  return !a.isSigned || a.value >= 0;
}

} // namespace compileTimeIntSupport
} // namespace cvx::compiler
