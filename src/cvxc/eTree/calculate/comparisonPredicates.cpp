// The comparison built-ins, must-unify, the unification of two calculated terms and compare,
// decided from the comparison of constant terms; and the two shortcuts that decide a comparison
// without constant arguments: a variable compared with itself, and domain ranges that leave one
// answer (announced by warning c666, which no report switch silences).
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/calculate/calculateServices.h"
#include "cvxc/eTree/calculate/evaluatorContext.h"
#include "cvxc/eTree/calculate/specialPredicates.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"

namespace cvx::compiler::specialPredicates {

using namespace eTree;
using calculate::failurevalue;
using calculate::fatalerror;
using calculate::nocalculate;
using calculate::succeedvalue;
using calculate::value;
using K = termValue::Kind;

// The result noteq means unequal without an order, so of all the operators only the test for
// inequality holds for it. That test would hold for nocomparable as well; callers must sort that
// result out first, as _calc_cmp does.
termValue _eqResult2TermValue(cmpPredicates op, eqResult result) {
  const bool lt = result == eqResult::lt, eq = result == eqResult::eq, gt = result == eqResult::gt;
  bool holds = false;
  switch (op) {
  case cmpPredicates::eqpredicate_:
  case cmpPredicates::mustunifypredicate_:
    holds = eq;
    break;
  case cmpPredicates::nepredicate_:
    holds = !eq;
    break;
  case cmpPredicates::ltpredicate_:
    holds = lt;
    break;
  case cmpPredicates::lepredicate_:
    holds = lt || eq;
    break;
  case cmpPredicates::gtpredicate_:
    holds = gt;
    break;
  case cmpPredicates::gepredicate_:
    holds = gt || eq;
    break;
  }
  return holds ? succeedvalue() : failurevalue();
}

// Gives novalue for a wrong number of arguments or for terms that cannot be compared, and
// otherwise success or failure.
sp_result _calc_cmp(cmpPredicates op, const termList& arguments) {
  if (arguments.size() != 2) return sp_result::novalue();
  const eqResult r = _compareTerm(arguments[0], arguments[1]);
  if (r == eqResult::nocomparable) return sp_result::novalue();
  const termValue v = _eqResult2TermValue(op, r);
  // A failed must-unify gives a message in addition to its failurevalue; the other comparisons
  // fail without one.
  if (op == cmpPredicates::mustunifypredicate_ && v.kind == K::failurevalue) {
    // The report needs the info of a unification, which a call of the built-in does not have, so
    // one is made at the first argument's position.
    eUnifyTermInfo* unification = eUnifyTermInfo::_new(eTools::_getCursor_eTerm(arguments[0]), true);
    calc_ErrorTermsCannotBeMatched(*unification, arguments[0], arguments[1]);
  }
  return sp_result::okvalue(v);
}

namespace {

bool isUncheckedConversionConstant(const eTerm* term) {
  return is<eTerm::constant>(term) &&
         as<eTerm::constant>(term).info->convertedValueKindOpt() == conversionKind::ck_unchecked;
}

const eLocation* locationOf(const eTerm* term) {
  return term && is<eTerm::location>(term) ? as<eTerm::location>(term).where : nullptr;
}

// Holds when both operands are the same variable and calculating them changed nothing: each result
// is nocalculate and still carries that variable. The comparison can then be decided without
// knowing the value.
bool isOperationForSameVariables_notCalculated(const eTerm* a, const eTerm* b, const termValue& va,
                                               const termValue& vb) {
  const eLocation* la = locationOf(a);
  const eLocation* lb = locationOf(b);
  if (!la || !lb || !eTools::isEqual_eLocation(la, lb)) return false;
  if (va.kind != K::nocalculate || vb.kind != K::nocalculate) return false;
  const eLocation* xa = locationOf(va.term);
  const eLocation* xb = locationOf(vb.term);
  return xa && xb && eTools::isEqual_eLocation(xa, la) && eTools::isEqual_eLocation(xb, lb);
}

termValue rangeTestDecided(const eTerm* application, bool succeeds) {
  messageMgr::warning(eTools::_getCursor_eTerm(application),
                      message::tautologyrangetest(succeeds ? u"succeeds" : u"fails"));
  return succeeds ? succeedvalue() : failurevalue();
}

// Ordered comparison of two range bounds; empty when they are not ordered.
std::optional<eqResult> boundOrder(const eLiteral* a, const eLiteral* b) {
  const eqResult r = _compareLiteral(a, b);
  // Bounds that are merely unequal, or not comparable, say nothing about which range lies lower,
  // so they count as undecided. In the range tests below, an empty result compares unequal to any
  // eqResult and simply falls through to the next test.
  if (r == eqResult::noteq || r == eqResult::nocomparable) return std::nullopt;
  return r;
}

// Decided only when the ranges do not meet: for 0..9 and 10..20 the upper 9 lies below the lower
// 10, so the operands always differ. Overlapping ranges stay undecided, and there is no failing
// answer.
std::optional<termValue> rangeNe(const eTerm* app, const range& a, const range& b) {
  if (boundOrder(a.upper, b.lower) == eqResult::lt) return rangeTestDecided(app, true);
  if (boundOrder(a.lower, b.upper) == eqResult::gt) return rangeTestDecided(app, true);
  return std::nullopt;
}

// Certain success needs the whole first range below the second. It certainly fails once the first
// range's lowest value reaches the second's highest. For an operand of range 0..255 tested to be
// less than 0, the lower bound 0 equals the upper bound 0, so the test fails.
std::optional<termValue> rangeLt(const eTerm* app, const range& a, const range& b) {
  if (boundOrder(a.upper, b.lower) == eqResult::lt) return rangeTestDecided(app, true);
  const auto low = boundOrder(a.lower, b.upper);
  if (low == eqResult::gt || low == eqResult::eq) return rangeTestDecided(app, false);
  return std::nullopt;
}

// Here touching bounds mean success, while in rangeLt they mean failure. For 0 against an operand
// of range 0..255, the upper 0 equals the lower 0, so the test succeeds. Failure needs the first
// range wholly above the second.
std::optional<termValue> rangeLe(const eTerm* app, const range& a, const range& b) {
  const auto up = boundOrder(a.upper, b.lower);
  if (up == eqResult::lt || up == eqResult::eq) return rangeTestDecided(app, true);
  if (boundOrder(a.lower, b.upper) == eqResult::gt) return rangeTestDecided(app, false);
  return std::nullopt;
}

// Gives nullptr for a term whose type is not set yet and for other kinds of term; _tryGetRange
// then has no range and the comparison stays undecided.
const eTypeExpression* typeOfTerm(const eTerm* term) {
  switch (static_cast<eTerm::Kind>(term->kind)) {
  case eTerm::Kind::location:
    return as<eTerm::location>(term).info->_tryGetType();
  case eTerm::Kind::namedterm:
    return as<eTerm::namedterm>(term).info->_tryGetType();
  case eTerm::Kind::termapplication:
    return as<eTerm::termapplication>(term).info->_tryGetType();
  case eTerm::Kind::constant:
    return as<eTerm::constant>(term).info->_tryGetType();
  default:
    return nullptr;
  }
}

} // namespace

// Two values are compared; with anything else an error on either side is passed on first, the left
// one before the right. What remains is nocalculate, except for a variable unified with itself,
// which succeeds.
termValue _calc_Unify(const eTerm* unifyTerm, const termValue& left, const termValue& right) {
  if (left.kind == K::value && right.kind == K::value) {
    const eqResult r = _compareTerm(left.term, right.term);
    if (r != eqResult::nocomparable) {
      if (r == eqResult::eq) return succeedvalue();
      // The message needs the info of a unify term. When another kind of term is handed in, the
      // unification fails without a message.
      if (is<eTerm::unify>(unifyTerm))
        calc_ErrorTermsCannotBeMatched(*as<eTerm::unify>(unifyTerm).info, left.term, right.term);
      return failurevalue();
    }
    // A literal that came out of an unchecked conversion may not be comparable with the other side
    // although the program is valid, so this is left to run time instead of becoming a type error.
    if (isUncheckedConversionConstant(left.term) || isUncheckedConversionConstant(right.term))
      return nocalculate(unifyTerm);
    calc_ErrorAndContinue(eTools::_getCursor_eTerm(unifyTerm), message::typeerror());
    return fatalerror(unifyTerm);
  }
  if (left.kind == K::fatalerror) return left;
  if (right.kind == K::fatalerror) return right;
  if (is<eTerm::unify>(unifyTerm)) {
    const auto& u = as<eTerm::unify>(unifyTerm);
    if (isOperationForSameVariables_notCalculated(u.left, u.right, left, right)) return succeedvalue();
  }
  return nocalculate(unifyTerm);
}

std::optional<termValue> _tryCalculateBinaryOperationForSameVariables(const eTerm* application,
                                                                      speciallyHandledPredicates builtin,
                                                                      const termValue& first,
                                                                      const termValue& second) {
  if (!is<eTerm::termapplication>(application)) return std::nullopt;
  const auto& app = as<eTerm::termapplication>(application);
  if (app.arguments.size() != 2) return std::nullopt;
  // first and second must be the calculated values of the application's two arguments, in the same
  // order, since each is matched with its own argument here.
  if (!isOperationForSameVariables_notCalculated(app.arguments[0], app.arguments[1], first, second))
    return std::nullopt;
  using B = speciallyHandledPredicates;
  // A value equals itself, so the tests that admit equality succeed and the strict ones and
  // inequality fail.
  switch (builtin) {
  case B::eqpredicate:
  case B::mustunifypredicate:
  case B::lepredicate:
  case B::gepredicate:
    return succeedvalue();
  case B::nepredicate:
  case B::ltpredicate:
  case B::gtpredicate:
    return failurevalue();
  default:
    return std::nullopt;
  }
}

std::optional<range> _tryGetRange(const termValue& argument) {
  if (argument.kind == K::value && is<eTerm::constant>(argument.term)) {
    const eLiteral* l = as<eTerm::constant>(argument.term).literal;
    // A literal is a range of one value, so a comparison of a variable with a constant goes
    // through the same range tests as one of two variables.
    return range{l, l};
  }
  // Values that are not literals, such as functor applications, end here, as do errors. Only an
  // operand left uncalculated is judged by the range of its type.
  if (argument.kind != K::nocalculate) return std::nullopt;
  const eTypeExpression* type = typeOfTerm(argument.term);
  if (!type) return std::nullopt;
  const auto properties = calculate::services().tryGetNumericTypeProperties(type);
  if (!properties) return std::nullopt;
  const auto& p = properties->properties;
  if (p.kind == eDomainInfo::numericProperties::Kind::integralproperties)
    return range{mkLiteral::integral(p.integralMin), mkLiteral::integral(p.integralMax)};
  return range{mkLiteral::float_(p.floatMin), mkLiteral::float_(p.floatMax)};
}

// Decides a comparison from ranges alone and needs both of them. Equality is not handled and stays
// undecided like every other built-in not listed.
std::optional<termValue> _tryCalc_compRange(const eTerm* application, speciallyHandledPredicates builtin,
                                            const std::optional<range>& first,
                                            const std::optional<range>& second) {
  if (!first || !second) return std::nullopt;
  using B = speciallyHandledPredicates;
  switch (builtin) {
  case B::ltpredicate:
    return rangeLt(application, *first, *second);
  case B::gtpredicate:
    // Greater is less with the operands exchanged, so only the ranges are swapped. The application
    // stays the same, and the warning keeps its place.
    return rangeLt(application, *second, *first);
  case B::lepredicate:
    return rangeLe(application, *first, *second);
  case B::gepredicate:
    return rangeLe(application, *second, *first);
  case B::nepredicate:
    return rangeNe(application, *first, *second);
  default:
    return std::nullopt;
  }
}

// The order of the two terms picks a functor of compareResult: comparing 3 with 5 gives lt,
// position 0 and so less. Terms that are unequal without an order give novalue, since none of the
// three functors describes them.
sp_result _calc_comparePredicate(const termList& arguments) {
  if (arguments.size() != 2) return sp_result::novalue();
  const eqResult r = _compareTerm(arguments[0], arguments[1]);
  int position;
  switch (r) {
  case eqResult::lt:
    position = 0;
    break;
  case eqResult::eq:
    position = 1;
    break;
  case eqResult::gt:
    position = 2;
    break;
  default:
    return sp_result::novalue();
  }
  // The arguments alone do not show where the call stands, so the application under calculation is
  // fetched to supply the position and the state of the compare name.
  const eTerm* application = mainterm();
  if (!is<eTerm::termapplication>(application)) return sp_result::novalue();
  const auto& app = as<eTerm::termapplication>(application);
  if (!is<eTerm::namedterm>(app.applied)) return sp_result::novalue();
  eNamedTermInfo* compareName = as<eTerm::namedterm>(app.applied).selector->info;
  // The functor of compareResult; while the built-in scope has none, the functor's name alone.
  static constexpr std::u16string_view names[] = {u"less", u"equal", u"greater"};
  const eMemberDeclaration* functor = calculate::services().compareResultFunctor(position);
  const cursor at = app.info->_getCursor();
  eApplicationInfo* info = eApplicationInfo::_new(at);
  // The functor takes no arguments, so its flow pattern is the empty one.
  info->setFlowPattern(mkFlowPattern::flowpattern({}));
  eTermInfo* termInfo = eTermInfo::_new(at);
  eNamedTermInfo* namedInfo = eNamedTermInfo::_new(at);
  const eName name = functor ? functor->name->name : mkName(names[position]);
  // The new name is resolved only as far as the compare name it replaces: candidates are set if
  // that name has declarations, a chosen member if it has one chosen, and a type if it has a type.
  // Without a functor or declarations the result stays a bare name.
  if (functor && !compareName->_getMemberDeclarationList().empty()) {
    namedInfo->declSubstList(mkList<declSubst>({mk_declSubst(functor, typeSubstitution::null())}));
    if (compareName->_tryGetMemberDeclaration()) namedInfo->setMemberDeclaration(functor);
    if (compareName->_tryGetType()) {
      const eTypeExpression* type = eTools::_getMemberInfo(functor)->_getType();
      namedInfo->setTypeAndContextType(type);
      termInfo->setTypeAndContextType(type);
    }
  }
  // The result is an application with an empty argument list, built anew with its own infos, so
  // the terms of the call are left unchanged.
  const eTerm* result = mkTerm::termapplication(
      info, mkTerm::namedterm(termInfo, mkScopeExprOpt::noscope(), mk_eSelector(namedInfo, name)), {});
  return sp_result::okvalue(value(result));
}

} // namespace cvx::compiler::specialPredicates
