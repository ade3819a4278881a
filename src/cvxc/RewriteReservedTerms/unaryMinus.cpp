// The unary minus of a numeric literal constant.
#include "cvxc/RewriteReservedTerms/reservedTermsRewriter.h"
#include "cvxc/Support/basicTypes/compileTimeIntSupport.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeMake.h"

#include <cstdint>
#include <limits>

namespace cvx::compiler::reservedTermsRewriter {

using namespace eTree;
using basicTypes::compileTimeInt_ex;

namespace {

// This is 2^63, one more than the largest signed 64-bit value, so it is compared as unsigned.
constexpr std::uint64_t signedMinimumMagnitude = std::uint64_t{1} << 63;

// Only an unqualified "-" with exactly one argument passes; the caller relies on this when it
// reads arguments[0].
bool isUnaryMinus(const eTerm::termapplication& application) {
  if (application.arguments.size() != 1 || !is<eTerm::namedterm>(application.applied)) return false;
  const auto& name = as<eTerm::namedterm>(application.applied);
  return is<eScopeExprOpt::noscope>(name.scope) && name.selector->name.text == u"-";
}

// The sign mark of the result follows its value: signed 5 gives -5 marked signed, while signed -5
// gives 5 and signed 0 gives 0, both marked unsigned.
compileTimeInt_ex negated(const basicTypes::cursor& at, const compileTimeInt_ex& value) {
  const auto bits = static_cast<std::uint64_t>(value.value);
  if (value.isSigned) {
    // -V of a signed V is not negative unless V was positive: the result is marked by its sign.
    if (value.value == std::numeric_limits<std::int64_t>::min()) {
      // The result, 2^63, has no signed 64-bit form: the message names it.
      messageMgr::errorAndContinue(at, message::numericoverflow(compileTimeIntSupport::_compilerInt2String_ex(
                                           compileTimeInt_ex{value.value, false})));
      return value;
    }
    // Cannot overflow, since the signed minimum has already returned above.
    const std::int64_t result = -value.value;
    return {result, result < 0};
  }
  // Subtracting in unsigned arithmetic wraps instead of overflowing: 5 becomes the bit pattern of
  // -5, and 2^63 maps to itself, which reads as the signed minimum. Zero stays unsigned.
  if (bits <= signedMinimumMagnitude) return {static_cast<std::int64_t>(0 - bits), bits != 0};
  messageMgr::errorAndContinue(
      at, message::numericoverflow(u"-" + compileTimeIntSupport::_compilerInt2String_ex(value)));
  return {value.value, true};
}

} // namespace

// Each test guards the cast after it. The argument must already be a constant, so a minus over a
// nested application gives null.
const eTerm* tryRewriteUnaryMinus(const eTerm* term) {
  if (!is<eTerm::termapplication>(term)) return nullptr;
  const auto& application = as<eTerm::termapplication>(term);
  if (!isUnaryMinus(application)) return nullptr;
  const eTerm* argument = application.arguments[0];
  if (!is<eTerm::constant>(argument)) return nullptr;
  const auto& constant = as<eTerm::constant>(argument);
  // Negating a real only flips its sign, so no range check is needed.
  if (is<eLiteral::float_>(constant.literal))
    return mkTerm::constant(constant.info, mkLiteral::float_(-as<eLiteral::float_>(constant.literal).value));
  if (!is<eLiteral::integral>(constant.literal)) return nullptr;
  // The cursor is that of the whole application, so an overflow message is placed on the minus
  // term rather than on the literal alone.
  const compileTimeInt_ex value =
      negated(eTools::_getCursor_eTerm(term), as<eLiteral::integral>(constant.literal).value);
  return mkTerm::constant(constant.info, mkLiteral::integral(value));
}

} // namespace cvx::compiler::reservedTermsRewriter
