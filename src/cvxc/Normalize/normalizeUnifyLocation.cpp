// A unification split by the binding states phase 6 recorded: a free location is bound to the
// other side, a bound one is matched against a literal or a functor, taken apart component by
// component, or compared. `_` against a side-effect-free value does nothing (c651).

#include "cvxc/Normalize/normalize.h"
#include "cvxc/Normalize/normalizeMatches.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eVariableConstructors.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"

namespace cvx::compiler {

namespace {

// The place of the clause argument or result that a variable bound to it can share.
void maybeSetSameLocation(const eLocation* newlyBound, const eLocation* bound) {
  // Other kinds of location leave the new variable's information untouched. The sole caller passes
  // a location that was free and has just been given a bind.
  if (is<eLocation::argument>(bound) || is<eLocation::resultlocation>(bound))
    eTools::_getVariableInfo(newlyBound)->setSameAsLocation(bound);
}

} // namespace

// Both sides arrive already in normal form from _norm_Unify. Locations are tried first, then
// functor applications, and a pair that fits neither stays a unification of the two terms.
const eTerm* normalize::_norm_Unify_unify(eUnifyTermInfo* info, const eTerm* left, const eTerm* right) {
  const bool leftLocation = is<eTerm::location>(left), rightLocation = is<eTerm::location>(right);
  if (leftLocation || rightLocation) {
    const eTerm* side = leftLocation ? left : right;
    // With two locations the left one leads, and the binding direction is settled later. In X = Y
    // with X free and Y bound, _norm_Unify_free binds X to Y; with X bound and Y free,
    // _norm_Unify_bound_location turns it round and binds Y to X.
    const eTerm* other = leftLocation ? right : left;
    checkThatTermProducesValue(other);
    const auto& location = as<eTerm::location>(side);
    return _norm_Unify_location(info, location.info, location.where, other);
  }
  // A functor application against the other side, tried from the left first.
  const auto applicationRule = [&](const eTerm* application, const eTerm* other) -> const eTerm* {
    const auto& a = as<eTerm::termapplication>(application);
    const eTerm* result =
        normalizeMatches::_tryNorm_Unify_termApplication(*this, info, a.info, a.applied, a.arguments, other);
    // An application that is no functor, such as a function call, falls through unchecked, so the
    // other side can still be tried and the checks at the end run once for both sides.
    if (!result) return nullptr;
    // Both branches check the left side before the right. For the functor side just the applied
    // term is checked here, since _norm_Unify_list has already been through its arguments.
    if (application == left) {
      checkThatTermProducesValue_TermToApply(a.applied);
      checkThatTermProducesValue(other);
    } else {
      checkThatTermProducesValue(other);
      checkThatTermProducesValue_TermToApply(a.applied);
    }
    return result;
  };
  if (is<eTerm::termapplication>(left))
    if (const eTerm* result = applicationRule(left, right)) return result;
  if (is<eTerm::termapplication>(right))
    if (const eTerm* result = applicationRule(right, left)) return result;
  checkThatTermProducesValue(left);
  checkThatTermProducesValue(right);
  return mkTerm::unify(eUnifyTermInfo::_new_info(*info), left, right);
}

const eTerm* normalize::_norm_Unify_location(eUnifyTermInfo* info, eTermInfo* termInfo,
                                             const eLocation* location, const eTerm* other) {
  // A partly bound location takes the bound path too, where tryGetCompoundBS picks out its
  // components. A plain bind would overwrite the parts that already have values.
  if (normalizeMatches::isBound(location)) return _norm_Unify_bound(info, termInfo, location, other);
  return _norm_Unify_free(info, termInfo, location, other);
}

const eTerm* normalize::_norm_Unify_free(eUnifyTermInfo* info, eTermInfo* termInfo, const eLocation* location,
                                         const eTerm* other) {
  // Dropping the value is right just because evaluating it has no effect. A value with side
  // effects goes on to the bind below, even for an anonymous location, so that it is still
  // evaluated.
  if (is<eLocation::anonymous>(location) && eTools::noSideEffects(other)) {
    report_unreachableOrExcessiveCode_IfNeed(*info, other);
    return eTools::_mk_succeedTerm(*info);
  }
  eTools::resetContextType(other, termInfo->_getType());
  return mkTerm::bind(info, location, other);
}

// The tests run from the most specific form of the other side to the most general: location,
// literal, functor. After these the bound location's own shape is looked at, and what remains
// becomes a comparison.
const eTerm* normalize::_norm_Unify_bound(eUnifyTermInfo* info, eTermInfo* termInfo,
                                          const eLocation* location, const eTerm* other) {
  if (is<eTerm::location>(other)) {
    const auto& o = as<eTerm::location>(other);
    return _norm_Unify_bound_location(info, termInfo, location, o.info, o.where);
  }
  if (const eLiteral* literal = normalizeMatches::_tryGetLiteral(other)) {
    if (is<eLiteral::predicate>(literal)) {
      const eMemberDeclaration* declaration =
          as<eLiteral::predicate>(literal).selector->info->_tryGetMemberDeclaration();
      // A predicate name that resolves to a property stays a unification. Other predicate names,
      // and those without a declaration, go on to the literal match.
      if (declaration && is<eMemberDeclaration::property>(declaration))
        return mkTerm::unify(eUnifyTermInfo::_new_info(*info), mkTerm::location(termInfo, location), other);
    }
    return normalizeMatches::_mk_literalMatch(info, location, literal);
  }
  if (const auto functor = normalizeMatches::tryGetFunctorDecl(other)) {
    // Recorded before the functor is taken apart, because the component unifications work on from
    // this same info.
    info->saveMatchTermIfNone_mustUnify(other);
    return normalizeMatches::_norm_unify_bound_functor(*this, info, termInfo, location, functor->declaration,
                                                       functor->name, functor->arguments);
  }
  if (const auto compound = normalizeMatches::tryGetCompoundBS(location)) {
    // The value goes into a fresh variable first; the partly bound term is unified with that.
    const auto [first, later] =
        eTools::mk_newVariablePair(u"S", info->_getCursor(), eTools::_getContextType(other), *clauseinfo_);
    info->saveMatchTermIfNone_mustUnify(mkTerm::location(termInfo, location));
    // The bind has to come first in the conjunction: the second part reads S as a bound variable.
    // For a call result against a partly bound pair, S takes the result, then the components of S
    // are unified with those of the pair.
    return eTools::_mk_andTerm(mkTerm::bind(info, first, other),
                               normalizeMatches::_norm_unify_bound_compoundBS(
                                   *this, info, later, compound->functor, compound->states, location));
  }
  return mkTerm::unify(eUnifyTermInfo::_new_info(*info), mkTerm::location(termInfo, location), other);
}

const eTerm* normalize::_norm_Unify_bound_location(eUnifyTermInfo* info, eTermInfo* termInfo,
                                                   const eLocation* location, eTermInfo* otherInfo,
                                                   const eLocation* otherLocation) {
  // Tested before the free case, which would otherwise make a bind for an anonymous location. The
  // bound side is a plain location, so nothing is lost by not reading it.
  if (is<eLocation::anonymous>(otherLocation)) return eTools::_mk_succeedTerm(*info);
  if (normalizeMatches::isFree(otherLocation)) {
    // The roles are swapped here: the bound location becomes the value, so its context type comes
    // from the location that receives it, as in _norm_Unify_free.
    termInfo->resetContextType(otherInfo->_getType());
    const eTerm* bind = mkTerm::bind(info, otherLocation, mkTerm::location(termInfo, location));
    maybeSetSameLocation(otherLocation, location);
    return bind;
  }
  const auto first = normalizeMatches::tryGetCompoundBS(location);
  const auto second = normalizeMatches::tryGetCompoundBS(otherLocation);
  // Both sides can be taken apart, so components meet pairwise. This includes a fully bound
  // variable of a single-functor domain, not just partly bound terms.
  if (first && second)
    return normalizeMatches::_norm_unify_compoundBS(*this, info, *first, location, *second, otherLocation);
  // With one compound side no fresh variable is needed, unlike in _norm_Unify_bound, because the
  // other side is already a bound location whose components can be matched directly.
  if (second) {
    info->saveMatchTermIfNone_mustUnify(mkTerm::location(otherInfo, otherLocation));
    return normalizeMatches::_norm_unify_bound_compoundBS(*this, info, location, second->functor,
                                                          second->states, otherLocation);
  }
  if (first) {
    info->saveMatchTermIfNone_mustUnify(mkTerm::location(termInfo, location));
    return normalizeMatches::_norm_unify_bound_compoundBS(*this, info, otherLocation, first->functor,
                                                          first->states, location);
  }
  // Both sides are bound and neither has a compound state, so a comparison of the two values is
  // left.
  return mkTerm::unify(eUnifyTermInfo::_new_info(*info), mkTerm::location(termInfo, location),
                       mkTerm::location(otherInfo, otherLocation));
}

void normalize::report_unreachableOrExcessiveCode_IfNeed(const eUnifyTermInfo& info, const eTerm* other) {
  // A cloned clause and a unification the user did not write give no warning.
  if (clauseinfo_->isCloned() || !info.isUserDefined()) return;
  // A variable that is not user-defined is passed over as well. With X written by the user, _ = X
  // is reported, and so is _ = 5, since a term that is no location skips this test.
  if (is<eTerm::location>(other) &&
      eTools::_getVariableInfo(as<eTerm::location>(other).where)->getVariableKind() !=
          variableInfo::variableKind::vk_userdefined)
    return;
  messageMgr::warning(info._getCursor(), message::unreachableorexcessivecode());
}

} // namespace cvx::compiler
