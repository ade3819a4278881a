// The arithmetic built-ins applied to constant arguments: the literal rules applied under a trap
// (any arithmetic error becomes c302 at the application), the result wrapped in a constant that
// takes over the application's type information, c514 for an operator that does not apply, the
// 64-bit forms of div, quot, mod and rem left to run time, and a negative result of a binary
// operation refused for an unsigned result type (c224).
#include "cvxc/Support/basicTypes/compileTimeIntSupport.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/calculate/calculateServices.h"
#include "cvxc/eTree/calculate/evaluatorContext.h"
#include "cvxc/eTree/calculate/specialPredicates.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "runtimeCore/coreError.h"

namespace cvx::compiler::specialPredicates {

using namespace eTree;
using calculate::fatalerror;
using calculate::nocalculate;
using calculate::value;

namespace {

std::u16string opText(arithmPredicates op) {
  return std::u16string(_arithmPredicates2Message(op));
}

cursor mainCursor() {
  return eTools::_getCursor_eTerm(mainterm());
}

// Runs one operator application; every error it raises becomes c302 for the whole application.
template <class F> auto trapped(F&& apply, decltype(apply()) onError) -> decltype(apply()) {
  // Only these two error types are caught, and both fall through to the report below; other
  // exceptions pass on to the caller. The onError value is an argument, so it is built before the
  // operator runs, even when nothing fails.
  try {
    return apply();
  } catch (const compileTimeIntError&) {
  } catch (const runtime::CoreError&) {
  }
  calc_ErrorAndContinue(mainCursor(), message::numericoverflow(eTools::_term2Message(mainterm())));
  return onError;
}

termValue calcArithm1(arithmPredicates op, const eLiteral* literal) {
  // A null result means that the operator does not apply to this literal, which is reported here;
  // arithmetic errors are thrown instead and reach the trap around the call.
  if (const eLiteral* result = _try_ApplyArithm1(literal, op)) return value(_mk_ResultConstant(result));
  calc_ErrorAndContinue(mainCursor(), message::notoperation(opText(op), eTools::_literal2Message(literal)));
  return fatalerror(mainterm());
}

sp_result calcArithm2(arithmPredicates op, const eLiteral* left, const eLiteral* right) {
  if (const eLiteral* result = _try_ApplyArithm2(left, right, op))
    return sp_result::okvalue(value(_mk_ResultConstant(result)));
  calc_ErrorAndContinue(mainCursor(), message::notoperation2(opText(op), eTools::_literal2Message(left),
                                                             eTools::_literal2Message(right)));
  // A failed calculation is still an okvalue, one that holds a fatal error. The novalue result is
  // kept for applications that _calc_arithm does not handle.
  return sp_result::okvalue(fatalerror(mainterm()));
}

sp_result calcArithm2Trapped(arithmPredicates op, const eLiteral* left, const eLiteral* right) {
  return trapped([&] { return calcArithm2(op, left, right); }, sp_result::okvalue(fatalerror(mainterm())));
}

// These operators get separate treatment for large operands; the others are calculated at once
// whatever the size of their operands.
bool maybeNotStaticallyCalculatedOp(arithmPredicates op) {
  return op == arithmPredicates::powpredicate_ || op == arithmPredicates::intdivpredicate_ ||
         op == arithmPredicates::quotpredicate_ || op == arithmPredicates::modpredicate_ ||
         op == arithmPredicates::rempredicate_;
}

// Integral and floating zeros both count, because the divisor may be either when only the dividend
// is a large integer.
bool isZeroLiteral(const eLiteral* literal) {
  if (is<eLiteral::integral>(literal)) return as<eLiteral::integral>(literal).value.value == 0;
  return is<eLiteral::float_>(literal) && as<eLiteral::float_>(literal).value == 0.0;
}

sp_result calcArithmSpecialOp2(arithmPredicates op, const eLiteral* left, const eLiteral* right) {
  // With two operands that are not large, the operator is calculated now, under the trap.
  if (!isLargeIntegralValue(left) && !isLargeIntegralValue(right)) return calcArithm2Trapped(op, left, right);
  // A power with a large operand is not left to run time but refused as an operator that does not
  // apply.
  if (op == arithmPredicates::powpredicate_) {
    calc_ErrorAndContinue(mainCursor(), message::notoperation2(opText(op), eTools::_literal2Message(left),
                                                               eTools::_literal2Message(right)));
    return sp_result::okvalue(fatalerror(mainterm()));
  }
  // The zero test must come before the postponement: 5000000000 div 0 is reported now, whereas
  // 5000000000 div 3 becomes nocalculate.
  if (isZeroLiteral(right)) {
    error_DivizionByZero();
    return sp_result::okvalue(fatalerror(mainterm()));
  }
  return sp_result::okvalue(nocalculate(mainterm()));
}

// Results that are no value, no integral constant or not negative pass unchanged. The type comes
// from the result constant, and if it or its numeric properties are unknown, the result passes as
// well. For example, 3 - 5 gives -2, which is refused for an unsigned type and kept for a signed
// one.
sp_result checkOpResult(const sp_result& r) {
  if (r.isNoValue() || !calculate::isValue(*r.ok)) return r;
  const eTerm* result = r.ok->term;
  if (!is<eTerm::constant>(result) || !is<eLiteral::integral>(as<eTerm::constant>(result).literal)) return r;
  if (!is<eTerm::termapplication>(mainterm())) return r;
  const auto& x = as<eLiteral::integral>(as<eTerm::constant>(result).literal).value;
  if (compileTimeIntSupport::isPositiveOrNull_ex(x)) return r;
  const eTypeExpression* type = as<eTerm::constant>(result).info->_tryGetType();
  if (!type) return r;
  const auto properties = calculate::services().tryGetNumericTypeProperties(type);
  if (!properties || properties->unifyKind != basicTypes::unifyOperationKind::unifyas_unsigned) return r;
  // The switch silences only the message; the result becomes a fatal error either way.
  if (calculate::context().reportSwitch)
    calculate::services().reportValueOutOfRange(mainCursor(), type,
                                                compileTimeIntSupport::_compilerInt2String_ex(x));
  return sp_result::okvalue(fatalerror(mainterm()));
}

} // namespace

bool isLargeIntegralValue(const eLiteral* literal) {
  if (!is<eLiteral::integral>(literal)) return false;
  // The exact 128-bit value keeps an unsigned number of 2^63 and above from reading negative in
  // the comparison.
  const __int128 v = compileTimeIntSupport::_toExact(as<eLiteral::integral>(literal).value);
  // The limits join the unsigned and signed 32-bit ranges: 4294967295 and -2147483648 are not
  // large, 4294967296 and -2147483649 are.
  return v > 4294967295 || v < -2147483648LL;
}

sp_result _calc_arithm(arithmPredicates op, const termList& arguments) {
  // This test must come first, since the code below takes the literal out of each argument without
  // checking its kind again.
  for (const eTerm* argument : arguments)
    if (!is<eTerm::constant>(argument)) return sp_result::novalue();
  if (arguments.size() == 1) {
    const eLiteral* literal = as<eTerm::constant>(arguments[0]).literal;
    // A unary result is returned directly and does not go through checkOpResult.
    return sp_result::okvalue(trapped([&] { return calcArithm1(op, literal); }, fatalerror(mainterm())));
  }
  if (arguments.size() != 2) return sp_result::novalue();
  const eLiteral* left = as<eTerm::constant>(arguments[0]).literal;
  const eLiteral* right = as<eTerm::constant>(arguments[1]).literal;
  const sp_result r = maybeNotStaticallyCalculatedOp(op) ? calcArithmSpecialOp2(op, left, right)
                                                         : calcArithm2Trapped(op, left, right);
  // The range check follows the calculation for both paths; fatal errors and postponed
  // applications are not values and leave it unchanged.
  return checkOpResult(r);
}

} // namespace cvx::compiler::specialPredicates
