// The dispatcher of the compile-time evaluator over the kinds of term, the names of constants
// and predicates, functor applications, and the report modes. Each nesting level counts against
// a bound, so no term drives the machine stack without limit.
#include "cvxc/eTree/calculate/calculate.h"

#include "cvxc/Support/basicTypes/compileTimeIntSupport.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/calculate/evaluatorContext.h"
#include "cvxc/eTree/calculate/specialPredicates.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeMake.h"

namespace cvx::compiler::calculate {

using namespace eTree;
using K = termValue::Kind;

namespace {

// A member already chosen for the name wins; otherwise the candidate list decides. No candidate
// gives nullptr and a single one gives its declaration. Of several, only the first is looked at,
// and it is taken only when it is a predicate with special handling, so an overloaded built-in can
// still be calculated while other ambiguous names stay undecided. Callers turn nullptr into
// nocalculate.
const eMemberDeclaration* tryGetMemberFromNamedTerm(const eTerm* term) {
  if (!is<eTerm::namedterm>(term)) return nullptr;
  const eNamedTermInfo* info = as<eTerm::namedterm>(term).selector->info;
  if (const eMemberDeclaration* m = info->_tryGetMemberDeclaration()) return m;
  const eList<declSubst> candidates = info->declSubstList();
  if (candidates.empty()) return nullptr;
  if (candidates.size() == 1) return candidates[0]->declaration;
  const eMemberDeclaration* first = candidates[0]->declaration;
  const ePredicateInfo* predicate = eTools::_tryGetPredicateInfo(first);
  if (is<eMemberDeclaration::predicate>(first) && predicate && predicate->speciallyHandledPredicateOpt())
    return first;
  return nullptr;
}

// Empty for a member that is no constant, and also for a constant whose semantic stored no value;
// calculateNamedTerm reports the latter as not constant.
std::optional<termValue> tryGetConstantValue(const eMemberDeclaration* member) {
  if (!is<eMemberDeclaration::constant>(member)) return std::nullopt;
  auto* constant = static_cast<eConstantInfo*>(member->info);
  // Marked before the value is looked up, so the constant counts as used even when its value is
  // stored already or its calculation fails.
  constant->setUsed(eMemberInfo::isUsedState::usedstate);
  // The stored value may itself be fatalerror or nocalculate. It is handed back as it is, so a
  // failed constant is not calculated again at each use.
  if (auto stored = constant->_tryGetValue()) return stored;
  {
    // A constant's own diagnostics belong to its declaration: they are reported even when the
    // use that first needs the value is calculated silently, since the value is stored once.
    reportSwitchScope reporting(true);
    // The service stores its result in the constant instead of returning it, which is why the
    // value is read again below. For a constant that is already being calculated the service
    // stores fatalerror, so the recursion ends here.
    services().constantSemantic(*constant);
  }
  return constant->_tryGetValue();
}

termValue calculateNamedTerm(const eTerm* term) {
  const eMemberDeclaration* member = tryGetMemberFromNamedTerm(term);
  if (!member) return nocalculate(term);
  if (auto v = tryGetConstantValue(member)) return *v;
  // A functor without arguments is a value as it stands, like an application of one.
  if (is<eMemberDeclaration::predicate>(member) || is<eMemberDeclaration::functor>(member))
    return value(term);
  // Reached by a member that is neither constant, predicate nor functor, and by a constant left
  // without a value.
  specialPredicates::calc_ErrorNotConstantExpression(eTools::_getCursor_eTerm(term));
  return fatalerror(term);
}

// Decides whether a calculated argument may stand in a rebuilt functor application. A value gives
// its term. A nocalculate result passes only when it is a name with at least two declarations and
// none chosen, which is kept as the name it is. Everything else, fatalerror included, gives empty.
std::optional<const eTerm*> tryTermValue2Term(const termValue& r) {
  if (r.kind == K::value) return r.term;
  if (r.kind == K::nocalculate && is<eTerm::namedterm>(r.term)) {
    const eNamedTermInfo* info = as<eTerm::namedterm>(r.term).selector->info;
    if (!info->_tryGetMemberDeclaration() && info->_getMemberDeclarationList().size() >= 2) return r.term;
  }
  return std::nullopt;
}

// The values of an application's arguments, in order.
std::vector<termValue> argumentValues(eList<eTerm> arguments, calcMode mode) {
  std::vector<termValue> values;
  values.reserve(arguments.size());
  // There is no early stop: arguments after a failed one are calculated too, so their own messages
  // also appear.
  for (const eTerm* t : arguments) values.push_back(_calculateTerm_internal(t, mode));
  return values;
}

termValue calcFunctorApplication(const eTerm* term, calcMode mode) {
  // In the common case the application is a value without a look at its arguments, so these may
  // still hold uncalculated terms. For a constant c with value 3, f(c) stays f(c) here, while
  // cm_constant goes on and gives f(3).
  if (mode == calcMode::cm_commoncase) return value(term);
  const auto& app = as<eTerm::termapplication>(term);
  const std::vector<termValue> values = argumentValues(app.arguments, mode);
  termList arguments;
  for (const termValue& v : values) {
    const auto t = tryTermValue2Term(v);
    // One argument without a usable term gives up the whole application; no partly rebuilt term is
    // returned.
    if (!t) return nocalculate(term);
    arguments.push_back(*t);
  }
  // The new application shares the info and the applied name of the old one and differs in its
  // arguments only. The source term is not changed.
  return value(mkTerm::termapplication(app.info, app.applied,
                                       mkList<eTerm>(std::span<const eTerm* const>(arguments))));
}

termValue calcApplication(const eTerm* term, const eMemberDeclaration* member, calcMode mode) {
  const auto& app = as<eTerm::termapplication>(term);
  if (is<eMemberDeclaration::predicate>(member)) {
    const ePredicateInfo* predicate = eTools::_tryGetPredicateInfo(member);
    // Arguments are calculated only once the predicate is known to have special handling. An
    // application of an ordinary predicate ends as nocalculate with its arguments untouched.
    if (predicate && predicate->speciallyHandledPredicateOpt()) {
      const auto values = argumentValues(app.arguments, mode);
      return specialPredicates::_calc_SpecialPredicates(term, *predicate->speciallyHandledPredicateOpt(),
                                                        values);
    }
  }
  if (is<eMemberDeclaration::functor>(member)) return calcFunctorApplication(term, mode);
  return nocalculate(term);
}

termValue calculateTermApplication(const eTerm* term, calcMode mode) {
  const auto& app = as<eTerm::termapplication>(term);
  if (const eMemberDeclaration* member = tryGetMemberFromNamedTerm(app.applied))
    return calcApplication(term, member, mode);
  // The result carries the applied term, not the application, so _calculateTerm_withReport places
  // its message at the applied name.
  return nocalculate(app.applied);
}

// The explicit type of a named constant that a conversion converts; nullptr when none.
const eTypeExpression* tryGetConvertedValueExplicitType(const eTerm* operand) {
  if (!is<eTerm::namedterm>(operand)) return nullptr;
  const eNamedTermInfo* info = as<eTerm::namedterm>(operand).selector->info;
  const eMemberDeclaration* member = info->_tryGetMemberDeclaration();
  // A name without a chosen member but with exactly one declaration counts as that declaration;
  // with several the type stays unknown.
  if (!member && info->_getMemberDeclarationList().size() == 1) member = info->_getMemberDeclarationList()[0];
  if (!member || !is<eMemberDeclaration::constant>(member)) return nullptr;
  const auto* constant = static_cast<const eConstantInfo*>(member->info);
  // A type that was not written explicitly gives nullptr, which makes checkSuperfluousConversion
  // skip its comparison of the two types.
  return constant->isTypeDefinedExplicitly() ? constant->_getType() : nullptr;
}

bool isSuperfluousKind(typeKind k) {
  return k == typeKind::integerkind || k == typeKind::unsignedkind || k == typeKind::realkind ||
         k == typeKind::integer64kind || k == typeKind::unsigned64kind;
}

// Both bounds are inclusive, and the literal must be of the same sort as the properties. With an
// integral range 0..255, 255 lies inside, 256 does not, and the real 3.0 is refused before any
// comparison.
bool literalInProperties(const numericTypeProperties& p, const eLiteral* literal) {
  using Props = eDomainInfo::numericProperties;
  if (is<eLiteral::integral>(literal)) {
    if (p.properties.kind != Props::Kind::integralproperties) return false;
    const auto& x = as<eLiteral::integral>(literal).value;
    // A negative number is refused for an unsigned domain before the bounds are compared. The sign
    // of the value counts only when isSigned is set.
    if (p.unifyKind == basicTypes::unifyOperationKind::unifyas_unsigned && x.isSigned && x.value < 0)
      return false;
    return compileTimeIntSupport::_compareExact_ex(x, p.properties.integralMin) !=
               basicTypes::compareResult::less &&
           compileTimeIntSupport::_compareExact_ex(x, p.properties.integralMax) !=
               basicTypes::compareResult::greater;
  }
  if (is<eLiteral::float_>(literal)) {
    if (p.properties.kind != Props::Kind::floatproperties) return false;
    const double r = as<eLiteral::float_>(literal).value;
    return r >= p.properties.floatMin && r <= p.properties.floatMax;
  }
  return false;
}

// A conversion is reported only if all tests pass: the operand is a literal, the target is one of
// the basic numeric kinds, and the literal already fits the target's range.
void checkSuperfluousConversion(eConversionInfo& info, const eTypeExpression* type, const eTerm* operandValue,
                                const eTypeExpression* explicitType) {
  if (!is<eTerm::constant>(operandValue)) return;
  const auto kind = services().isBasicType(type);
  if (!kind || !isSuperfluousKind(*kind)) return;
  const auto p = services().tryGetNumericTypeProperties(type);
  if (!p || !literalInProperties(*p, as<eTerm::constant>(operandValue).literal)) return;
  // A constant declared with a type of its own may need the conversion although its value would
  // fit, so the conversion is not superfluous then.
  if (explicitType && services().isConversionNeeded(explicitType, type)) return;
  // The report marks the conversion, so that it is warned about once.
  if (!info.isExplicitConversion() || info.isSuperfluousConversion()) return;
  services().reportSuperfluousConversion(info, type, explicitType);
}

termValue calculateConversion(const eTerm* term, calcMode mode) {
  const auto& c = as<eTerm::conversionoperation>(term);
  const termValue operand = _calculateTerm_internal(c.term, mode);
  // An operand that gives no value, fatalerror included, makes the whole conversion nocalculate.
  if (operand.kind != K::value) return nocalculate(term);
  // The explicit type is taken from the operand as written, since its calculated value no longer
  // shows which constant it came from.
  if (mode == calcMode::cm_constant)
    checkSuperfluousConversion(*c.info, c.type, operand.term, tryGetConvertedValueExplicitType(c.term));
  return _calculateConversionOperation(*c.info, c.type, operand.term);
}

} // namespace

termValue _calculateTerm_internal(const eTerm* term, calcMode mode) {
  // Literals and type expressions are answered before a depthLevel exists, so they add no nesting
  // level and succeed even at the limit.
  switch (static_cast<eTerm::Kind>(term->kind)) {
  case eTerm::Kind::constant:
  case eTerm::Kind::typeexpressionterm:
    return value(term);
  default:
    break;
  }
  // The level lasts until this call returns and so covers all calls made below. Each call beyond
  // the bound returns fatalerror, but only one whose reportsLimit() holds gives the message.
  depthLevel level;
  if (level.tooDeep()) {
    if (level.reportsLimit())
      specialPredicates::calc_ErrorNotConstantExpression(eTools::_getCursor_eTerm(term));
    return fatalerror(term);
  }
  switch (static_cast<eTerm::Kind>(term->kind)) {
  case eTerm::Kind::namedterm:
    return calculateNamedTerm(term);
  case eTerm::Kind::termapplication:
    return calculateTermApplication(term, mode);
  case eTerm::Kind::termreference:
    return _calculateTermReference(*as<eTerm::termreference>(term).info);
  case eTerm::Kind::conversionoperation:
    return calculateConversion(term, mode);
  case eTerm::Kind::unify: {
    const auto& u = as<eTerm::unify>(term);
    const termValue left = _calculateTerm_internal(u.left, mode);
    // The right side is calculated even after the left one failed, so that the messages of both
    // appear; _calc_Unify weighs the two results.
    const termValue right = _calculateTerm_internal(u.right, mode);
    return specialPredicates::_calc_Unify(term, left, right);
  }
  default:
    // Variables end here and come back as nocalculate with their own term. The test for a variable
    // compared with itself relies on finding that term in the result.
    return nocalculate(term);
  }
}

std::vector<termValue> _calculateTerm_list(const termList& terms, calcMode mode) {
  std::vector<termValue> values;
  values.reserve(terms.size());
  for (const eTerm* t : terms) values.push_back(_calculateTerm_internal(t, mode));
  return values;
}

termValue _calculateTerm(const eTerm* term) {
  return _calculateTerm_internal(term, calcMode::cm_commoncase);
}

termValue _calculateConstantValue(const eTerm* term) {
  return _calculateTerm_internal(term, calcMode::cm_constant);
}

termValue _calculateTerm_withReport(const eTerm* term) {
  const termValue r = _calculateTerm_internal(term, calcMode::cm_commoncase);
  // Only nocalculate needs a message; fatalerror means that one was given where the error arose.
  if (r.kind == K::nocalculate)
    specialPredicates::calc_ErrorNotConstantExpression(eTools::_getCursor_eTerm(r.term));
  return r;
}

termValue _calculateTerm_Silent(const eTerm* term) {
  reportSwitchScope silent(false);
  return _calculateTerm_internal(term, calcMode::cm_commoncase);
}

} // namespace cvx::compiler::calculate
