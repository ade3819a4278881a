// Arithmetic on constant literals. Integral operands are the numbers their values and marks mean
// and every operation is exact (the compile-time integer model); reals are IEEE doubles, and a
// real result that is not finite raises the overflow error instead of giving a literal. No
// operation here executes a division by zero or traps: zero divisors are tested first.
#include "cvxc/Support/basicTypes/compileTimeIntSupport.h"
#include "cvxc/Support/enumTexts.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/calculate/evaluatorContext.h"
#include "cvxc/eTree/calculate/specialPredicates.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeMake.h"
#include "runtimeCore/integerArithmetic.h"
#include "runtimeCore/realFunctions.h"

#include <cmath>

namespace cvx::compiler::specialPredicates {

using namespace eTree;
using basicTypes::compileTimeInt_ex;
namespace ints = compileTimeIntSupport;

namespace {

// The pointer leads into the literal itself, so it lives no longer than the literal does; nullptr
// means a real or a literal that is no number.
const compileTimeInt_ex* integralOf(const eLiteral* literal) {
  return is<eLiteral::integral>(literal) ? &as<eLiteral::integral>(literal).value : nullptr;
}

// The sign needs both fields: {-1, true} is minus one, while {-1, false} is 18446744073709551615,
// whose top bit merely looks like a sign in the 64-bit store.
bool isNegative(const compileTimeInt_ex& v) {
  return v.isSigned && v.value < 0;
}

// Covers both number kinds: -0.0 compares equal to 0.0 and so counts as zero, while a literal that
// is no number does not.
bool isZeroLiteral(const eLiteral* literal) {
  if (const auto* v = integralOf(literal)) return v->value == 0;
  return is<eLiteral::float_>(literal) && as<eLiteral::float_>(literal).value == 0.0;
}

[[noreturn]] void realOverflow(double value) {
  std::u16string text;
  for (char c : std::to_string(value)) text += static_cast<char16_t>(c);
  throw compileTimeIntError(compileTimeIntError::kind::overflow, u"realArithmetic",
                            u"Floating-point overflow", text);
}

// A real result: the literal, or the overflow error when it is not finite.
const eLiteral* realResult(double value) {
  // isfinite is false for NaN as well as for both infinities, so neither can become a literal.
  if (!std::isfinite(value)) realOverflow(value);
  return mkLiteral::float_(value);
}

// One static node is built at the first call and shared by later ones. It is not made through
// mkLiteral, so its node type and kind are filled in by hand.
const eLiteral* oneUnsigned() {
  static const eLiteral::integral one = [] {
    eLiteral::integral n{};
    n.ntype = nodeType::eLiteral;
    n.kind = static_cast<std::uint8_t>(eLiteral::Kind::integral);
    n.value = {1, false};
    return n;
  }();
  return &one;
}

} // namespace

std::u16string_view _arithmPredicates2Message(arithmPredicates op) {
  return enumText<arithmPredicates::pluspredicate_, arithmPredicates::rempredicate_>(
      op, {u"+", u"-", u"*", u"^", u"/", u"div", u"quot", u"mod", u"rem"}, u"?");
}

// nullopt tells the caller that the operand is no number. An integral beyond 2^53 may have no
// exact double, so mixed arithmetic can round where purely integral arithmetic does not.
std::optional<double> _tryGetFloat(const eLiteral* literal) {
  if (const auto* v = integralOf(literal)) return ints::_compilerIntEx2Float(*v);
  if (is<eLiteral::float_>(literal)) return as<eLiteral::float_>(literal).value;
  return std::nullopt;
}

// The arithmetic gets bare literals, not terms, so the error is placed at mainterm(), the
// application under evaluation.
void error_DivizionByZero() {
  calc_ErrorAndContinue(eTools::_getCursor_eTerm(mainterm()), message::divisionbyzero());
}

double _power2(double x, double y) {
  return runtime::powerReal(x, y);
}

// Plus hands back the operand itself without a new node. nullptr means no number or no sign
// operation. The negated real skips realResult, since changing the sign of a finite double leaves
// it finite.
const eLiteral* _try_ApplyArithm1(const eLiteral* operand, arithmPredicates op) {
  const bool numeric = is<eLiteral::integral>(operand) || is<eLiteral::float_>(operand);
  if (!numeric) return nullptr;
  if (op == arithmPredicates::pluspredicate_) return operand;
  if (op != arithmPredicates::minuspredicate_) return nullptr;
  if (const auto* v = integralOf(operand)) return mkLiteral::integral(ints::_neg_ex(*v));
  return mkLiteral::float_(-as<eLiteral::float_>(operand).value);
}

const eLiteral* _try_POW(const eLiteral* base, const eLiteral* exponent) {
  const auto* b = integralOf(base);
  const auto* e = integralOf(exponent);
  if (b && e) {
    // Tested before the base is looked at, so 0^0 is 1.
    if (e->value == 0) return oneUnsigned();
    if (!isNegative(*e) && e->value == 1) return base;
    // A base of 1 is settled before the exponent is checked, so 1^-5 is still 1; with another base
    // a negative exponent, as in 2^-1, gives no literal.
    if (!isNegative(*b) && b->value == 1) return base;
    if (isNegative(*e)) return nullptr;
    // Compared as an exact number, so a large exponent marked unsigned is not mistaken for a
    // negative one. Passing this test is what makes the cast to 32 bits below lossless.
    if (ints::_toExact(*e) > 4294967295) {
      throw compileTimeIntError(compileTimeIntError::kind::unsupported, u"powerExponent",
                                u"Unsupported: " + compileTimeIntSupport::_compilerInt2String_ex(*e),
                                compileTimeIntSupport::_compilerInt2String_ex(*e));
    }
    const auto count = static_cast<std::uint32_t>(e->value);
    if (isNegative(*b)) {
      // The mark follows the sign of the result: (-2)^3 gives {-8, true}, (-2)^2 gives {4, false}.
      const std::int64_t power = runtime::powerSigned64(b->value, count);
      return mkLiteral::integral({power, power < 0});
    }
    // Working unsigned uses the full 64 bits: 2^63 is stored as a negative int64, and the false
    // mark makes it read as 9223372036854775808.
    const std::uint64_t power = runtime::powerUnsigned64(static_cast<std::uint64_t>(b->value), count);
    return mkLiteral::integral({static_cast<std::int64_t>(power), false});
  }
  const auto x = _tryGetFloat(base);
  const auto y = _tryGetFloat(exponent);
  if (!x || !y) return nullptr;
  return realResult(_power2(*x, *y));
}

// nullptr means that there is no literal: an operand does not fit the operation, or a division by
// zero has just been reported. Two integrals stay integral; one real operand turns the other into
// a double, so 1 + 2.5 is 3.5.
const eLiteral* _try_ApplyArithm2(const eLiteral* left, const eLiteral* right, arithmPredicates op) {
  const auto* a = integralOf(left);
  const auto* b = integralOf(right);
  switch (op) {
  case arithmPredicates::pluspredicate_:
  case arithmPredicates::minuspredicate_:
  case arithmPredicates::mulpredicate_: {
    if (a && b) {
      if (op == arithmPredicates::pluspredicate_) return mkLiteral::integral(ints::_add_ex(*a, *b));
      if (op == arithmPredicates::minuspredicate_) return mkLiteral::integral(ints::_sub_ex(*a, *b));
      return mkLiteral::integral(ints::_mul_ex(*a, *b));
    }
    const auto x = _tryGetFloat(left);
    const auto y = _tryGetFloat(right);
    if (!x || !y) return nullptr;
    if (op == arithmPredicates::pluspredicate_) return realResult(*x + *y);
    if (op == arithmPredicates::minuspredicate_) return realResult(*x - *y);
    return realResult(*x * *y);
  }
  case arithmPredicates::realdivpredicate_: {
    // This division works on doubles even for two integrals, so 7 / 2 is 3.5. The divisor is
    // tested before the operands are converted.
    if (isZeroLiteral(right)) {
      error_DivizionByZero();
      return nullptr;
    }
    const auto x = _tryGetFloat(left);
    const auto y = _tryGetFloat(right);
    if (!x || !y) return nullptr;
    return realResult(*x / *y);
  }
  case arithmPredicates::intdivpredicate_:
  case arithmPredicates::quotpredicate_:
  case arithmPredicates::modpredicate_:
  case arithmPredicates::rempredicate_:
    // The zero test comes before the test for integrals, so a divisor of 0.0 is reported too;
    // other real operands just give nullptr.
    if (isZeroLiteral(right)) {
      error_DivizionByZero();
      return nullptr;
    }
    if (!a || !b) return nullptr;
    if (op == arithmPredicates::intdivpredicate_) return mkLiteral::integral(ints::_idiv2_ex(*a, *b));
    if (op == arithmPredicates::quotpredicate_) return mkLiteral::integral(ints::_quot2_ex(*a, *b));
    if (op == arithmPredicates::modpredicate_) return mkLiteral::integral(ints::_mod2_ex(*a, *b));
    return mkLiteral::integral(ints::_rem2_ex(*a, *b));
  case arithmPredicates::powpredicate_: {
    const auto x = _tryGetFloat(left);
    // A negative base with a real exponent is left without a literal, as in -8 ^ 0.5; with an
    // integral exponent, as in -2.0 ^ 3, it goes on to _try_POW.
    if (x && *x < 0.0 && is<eLiteral::float_>(right)) return nullptr;
    return _try_POW(left, right);
  }
  }
  return nullptr;
}

} // namespace cvx::compiler::specialPredicates
