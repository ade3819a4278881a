// Literal and functor matches and compound unifications in normal form. A functor application
// against a bound location gives a functor match and one unification per component; two partly
// bound locations are unified component by component; applications of different functors fail.

#include "cvxc/Normalize/normalizeMatches.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/TypeAnalysis/typeUnification.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/eListInPlace.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eConversions.h"
#include "cvxc/eTree/eTools/eInlineTypes.h"
#include "cvxc/eTree/eTools/eLiteralRanges.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eVariableConstructors.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"

#include <cmath>
#include <span>
#include <vector>

namespace cvx::compiler::normalizeMatches {

namespace {

// Decisions on a location's flow use the state before the occurrence, which tells what is known
// when the unification starts.
const eBindingState* stateBefore(const eLocation* location) {
  return eTools::_getEVariableInfo(location)->_getBindingStateBefore();
}

// Stands for a unification that can never succeed, placed at the cursor of that unification.
const eTerm* failAt(const eUnifyTermInfo& info) {
  return mkTerm::failterm(eBaseTermInfo::_new(info._getCursor()));
}

// Accepts null, so callers can hand over the result of a lookup that found no declaration.
bool isFunctorDeclaration(const eMemberDeclaration* declaration) {
  return declaration && is<eMemberDeclaration::functor>(declaration);
}

// The location lies below a component of the functor.
bool doesOccur(const eMemberInfo* functor, const eLocation* location) {
  // Climbs from component to parent until a location that is not a functor component is reached.
  // The functors are compared by member information, not by name.
  while (is<eLocation::functorcomponent>(location)) {
    const auto& component = as<eLocation::functorcomponent>(location);
    const eMemberDeclaration* declaration = component.functor->info->_tryGetMemberDeclaration();
    if (isFunctorDeclaration(declaration) && eTools::_getMemberInfo(declaration) == functor) return true;
    location = component.parent;
  }
  return false;
}

// Keeps the number of states and the information of each, but turns all of them into bound ones.
eList<eBindingState> boundCopies(eList<eBindingState> states) {
  std::vector<const eBindingState*> bound;
  for (const eBindingState* state : states) bound.push_back(mkBindingState::boundbs(state->info));
  return mkList<eBindingState>(std::span<const eBindingState* const>(bound));
}

// A term that binds a variable keeps its place among the functor's argument tests.
bool bindsLocations(const eTerm* term) {
  // Looks through conjunctions only: left sides by recursion, right sides by the loop. A bind
  // inside another kind of term is not found.
  while (is<eTerm::andterm>(term)) {
    if (bindsLocations(as<eTerm::andterm>(term).left)) return true;
    term = as<eTerm::andterm>(term).right;
  }
  return is<eTerm::bind>(term);
}

eVariableInfo* _mk_functorComponentInfo(const eLocation* location, const eFunctor* functor,
                                        std::uint32_t index) {
  const cursor at = functor->info->_getCursor();
  const eBindingState* before = stateBefore(location);
  // In a partly bound location each component has a state of its own, and it serves as both the
  // state before and the state after. Index 2 reads components[1].
  if (is<eBindingState::compoundbs>(before)) {
    const auto& compound = as<eBindingState::compoundbs>(before);
    // For another functor name or an index beyond the list the compound state says nothing about
    // this component, and the states of the whole location are used below.
    if (compound.functor->name.symbol == functor->name.symbol && index <= compound.components.size()) {
      const eBindingState* component = compound.components[index - 1];
      return eVariableInfo::_new(at, component, component);
    }
  }
  return eVariableInfo::_new(at, before, eTools::_getEVariableInfo(location)->_getBindingStateAfter());
}

// Makes one unification per argument against the matching component of the location. No functor
// test is made here: the caller must know the functor or put a match in front.
const eTerm* _norm_Unify_functorArguments(normalize& n, eUnifyTermInfo* info, eTermInfo* termInfo,
                                          const eLocation* location, const eFunctor* functor,
                                          eList<eTerm> arguments) {
  std::vector<const eTerm*> unifications;
  for (std::uint32_t k = 0; k < arguments.size(); ++k) {
    const eTerm* argument = arguments[k];
    const eTypeExpression* contextType = eTools::_getContextType(argument);
    const eLocation* component = n.clauseInfo()._mk_functorComponent(
        contextType, _mk_functorComponentInfo(location, functor, k + 1), location, functor, k + 1);
    // All components share the caller's unification information, so a must-unify demand holds for
    // each of them.
    unifications.push_back(n._norm_Unify_unify(
        info, mkTerm::location(eTermInfo::_new(termInfo->_getCursor(), contextType, contextType), component),
        argument));
  }
  const eTerm* result = eTools::_mk_succeedTerm(*info);
  for (std::size_t k = unifications.size(); k-- > 0;) {
    const eTerm* u = unifications[k];
    // Working from the last, constant matches and binding terms are put in front of what is
    // collected and the others behind it. With a plain test p1, a constant match c2 and a plain
    // test p3 the result runs c2, p3, p1. Cheap matches thus come early, while terms that bind a
    // variable are not pushed behind the tests of later arguments.
    result = isConstantMatchForFunctor(functor, u) || bindsLocations(u) ? eTools::_mk_andTerm(u, result)
                                                                        : eTools::_mk_andTerm(result, u);
  }
  return result;
}

const eTerm* _norm_unify_bindinglist(normalize& n, eUnifyTermInfo* info, const eFunctor* functor,
                                     eList<eBindingState> states1, const eLocation* location1,
                                     eList<eBindingState> states2, const eLocation* location2,
                                     eList<eTypeExpression> types) {
  // The loop below indexes all three lists by the number of types.
  if (states1.size() != types.size() || states2.size() != types.size())
    messageMgr::internalErrorf(info->_getCursor(), u"norm_unify_bindinglist: arg mismatch");
  const cursor at = info->_getCursor();
  const eTerm* result = mkTerm::noterm();
  std::vector<const eTerm*> parts;
  for (std::uint32_t k = 0; k < types.size(); ++k) {
    const eTypeExpression* type = types[k];
    const eLocation* c1 = n.clauseInfo()._mk_functorComponent(
        type, eVariableInfo::_new(at, states1[k], states1[k]), location1, functor, k + 1);
    const eLocation* c2 = n.clauseInfo()._mk_functorComponent(
        type, eVariableInfo::_new(at, states2[k], states2[k]), location2, functor, k + 1);
    parts.push_back(n._norm_Unify_unify(info, mkTerm::location(eTermInfo::_new(at, type, type), c1),
                                        mkTerm::location(eTermInfo::_new(at, type, type), c2)));
  }
  // The pairs keep their order. A functor without arguments leaves the result at noterm.
  for (std::size_t k = parts.size(); k-- > 0;) result = eTools::_mk_andTerm(parts[k], result);
  return result;
}

// Component by component, with the component types from the functor's type instantiated against
// the first location's type (c504 when they cannot agree; the unification goes on).
const eTerm* _norm_unify_compoundBS1(normalize& n, eUnifyTermInfo* info, const eFunctor* functor,
                                     eList<eBindingState> states1, const eLocation* location1,
                                     eList<eBindingState> states2, const eLocation* location2) {
  const eTypeExpression* locationType =
      eTypeTools::_removeInline(eTools::_getEVariableInfo(location1)->_getType());
  std::vector<const eTypeExpression*> fresh;
  // The instance has type variables of its own, so unifying it with the location's type leaves the
  // functor's declared type alone.
  const eTypeExpression* instance =
      typeSubstitution::_getInstanceAndVariableTypes(functor->info->_getType(), fresh);
  const eTypeExpression* resultType = eTools::_getReturnType_arrowType(instance);
  // The unification also has an effect: it binds the variables of the instance. The argument types
  // must therefore be read from this same instance, and only afterwards, as the return below does.
  if (!typeUnification::tryUnify(resultType, locationType))
    messageMgr::fatalErrorWithCursor(
        info->_getCursor(),
        message::typemismatch(eTypeTools::_format(resultType), eTypeTools::_format(locationType)));
  return _norm_unify_bindinglist(n, info, functor, states1, location1, states2, location2,
                                 eTools::_getArguments_arrowType(instance));
}

const eTerm* _norm_Unify_list_list(normalize& n, eUnifyTermInfo* info, eList<eTerm> first,
                                   eList<eTerm> second) {
  if (first.size() != second.size())
    messageMgr::internalErrorf(info->_getCursor(), u"norm_Unify_list_list: missmatched argument lists");
  std::vector<const eTerm*> parts;
  for (std::uint32_t k = 0; k < first.size(); ++k) {
    n.checkThatTermProducesValue(first[k]);
    n.checkThatTermProducesValue(second[k]);
    // Each pair gets information of its own, placed at the second term so that a message points at
    // the argument concerned. The must-unify demand and the original term are handed on, or a
    // mismatch deep inside would be reported without them.
    eUnifyTermInfo* own = eUnifyTermInfo::_new(eTools::_getCursor_eTerm(second[k]), info->isMustUnify());
    if (info->originalUnifyTerm()) own->saveOriginalUnifyTermIfNone_mustUnify(info->originalUnifyTerm());
    // Either side may be any term here, so each pair goes back through the general normalisation
    // as a unify term.
    parts.push_back(n._norm_Unify(mkTerm::unify(own, first[k], second[k])));
  }
  const eTerm* result = eTools::_mk_succeedTerm(*info);
  for (std::size_t k = parts.size(); k-- > 0;) result = eTools::_mk_andTerm(parts[k], result);
  return result;
}

} // namespace

// Holds for a literal match directly on a component of this functor. In f(g(3)) the match on 3
// belongs to a component of g, so it does not count for f.
bool isConstantMatchForFunctor(const eFunctor* functor, const eTerm* term) {
  if (!is<eTerm::literalmatch>(term)) return false;
  const eLocation* matched = as<eTerm::literalmatch>(term).matched;
  if (!is<eLocation::functorcomponent>(matched)) return false;
  const eMemberDeclaration* a =
      as<eLocation::functorcomponent>(matched).functor->info->_tryGetMemberDeclaration();
  const eMemberDeclaration* b = functor->info->_tryGetMemberDeclaration();
  return isFunctorDeclaration(a) && isFunctorDeclaration(b) &&
         eTools::_getMemberInfo(a) == eTools::_getMemberInfo(b);
}

// Only a wholly free location counts as free. A partly bound one is bound for this test and for
// isBound; callers that need the difference ask tryGetCompoundBS.
bool isFree(const eLocation* location) {
  return is<eBindingState::freebs>(stateBefore(location));
}

bool isBound(const eLocation* location) {
  return !isFree(location);
}

// Answers when the location's functor is known without a test, either from its flow state or
// because its type allows just one. An empty answer means that it is free or still needs a functor
// match.
std::optional<compoundState> tryGetCompoundBS(const eLocation* location) {
  const eBindingState* state = stateBefore(location);
  if (is<eBindingState::compoundbs>(state)) {
    const auto& compound = as<eBindingState::compoundbs>(state);
    return compoundState{compound.functor, compound.components};
  }
  if (!is<eBindingState::boundbs>(state)) return std::nullopt;
  eVariableInfo* occurrence = eTools::_getEVariableInfo(location);
  // A bound location of a type with the single functor pair(A, B) can hold nothing else, so it is
  // treated as a compound with two bound components.
  const auto functors =
      eTypeTools::_tryGetCompoundTypeFunctors(eTypeTools::_removeInline(occurrence->_getType()));
  if (!functors || functors->size() != 1 || !isFunctorDeclaration((*functors)[0])) return std::nullopt;
  const eMemberDeclaration* only = (*functors)[0];
  // A recursive type with one functor could be split without end. A location already below a
  // component of that functor is therefore not split again.
  if (doesOccur(eTools::_getMemberInfo(only), location)) return std::nullopt;
  const eFunctor* functor = eTools::_mk_eFunctor(*occurrence, only);
  // All components share the state of the whole location, which is bound at this point.
  return compoundState{functor, mkListOf<eBindingState>(static_cast<std::uint32_t>(eTools::_getArity(only)),
                                                        [&](std::uint32_t) { return state; })};
}

std::optional<functorApplication> tryGetFunctorDecl(const eTerm* term) {
  // A checked conversion from a component of a union to the union is looked through, since it
  // leaves the functor term itself unchanged. With any other conversion, or an unknown context
  // type on either side, there is no answer.
  while (is<eTerm::conversionoperation>(term)) {
    const auto& conversion = as<eTerm::conversionoperation>(term);
    const eFormulaInfo* inner = eTools::_tryGetTermInfo(conversion.term);
    const eTypeExpression* innerContext = inner ? inner->_tryGetContextType() : nullptr;
    const eTypeExpression* ownContext = conversion.info->_tryGetContextType();
    if (conversion.info->getConversionKind() != conversionKind::ck_checked || !innerContext || !ownContext ||
        !eTypeTools::isComponentOfUnion(eTools::_getEffectiveType(innerContext),
                                        eTools::_getEffectiveType(ownContext)))
      return std::nullopt;
    term = conversion.term;
  }
  if (!is<eTerm::termapplication>(term)) return std::nullopt;
  const auto& application = as<eTerm::termapplication>(term);
  const eMemberDeclaration* declaration = eTools::_tryGetMemberDeclaration_eTerm(application.applied);
  if (!isFunctorDeclaration(declaration)) return std::nullopt;
  return functorApplication{declaration, eTools::_getMemberNameSymbol(declaration), application.arguments};
}

// Gives the literal a term stands for, or null when it is none. Members named as values become
// predicate literals, with noterm in place of the object when none is written.
const eLiteral* _tryGetLiteral(const eTerm* term) {
  if (is<eTerm::constant>(term)) return as<eTerm::constant>(term).literal;
  if (is<eTerm::objectselectorapplication>(term)) {
    const auto& t = as<eTerm::objectselectorapplication>(term);
    return mkLiteral::predicate(t.object, t.selector);
  }
  if (is<eTerm::namedterm>(term)) {
    const auto& t = as<eTerm::namedterm>(term);
    // Named terms without an arrow type are not taken as literals here, so the caller receives
    // null for them.
    if (is<eTypeExpression::arrowtype>(t.info->_getType()))
      return mkLiteral::predicate(mkTerm::noterm(), t.selector);
  }
  return nullptr;
}

const eTerm* _mk_literalMatch(eUnifyTermInfo* info, const eLocation* location, const eLiteral* literal) {
  if (!is<eLiteral::float_>(literal)) return mkTerm::literalmatch(info, location, literal);
  const eTypeExpression* type = eTools::_getEVariableInfo(location)->_getType();
  // A location of a real type keeps the floating-point literal, with no check of whole numbers or
  // range.
  if (eTypeTools::isBoxRealOrRealType(type)) return mkTerm::literalmatch(info, location, literal);
  // Whole numbers are compared as integers, over the full 64-bit range; the location's domain
  // decides whether the value fits it.
  const double value = as<eLiteral::float_>(literal).value;
  // Both bounds, 2^63 and 2^64, are powers of two and thus exact as doubles. The upper one is
  // excluded because 2^64 no longer fits an unsigned 64-bit integer, and a conversion out of range
  // is undefined.
  constexpr double twoTo63 = 9223372036854775808.0;
  const bool whole =
      std::isfinite(value) && std::floor(value) == value && value >= -twoTo63 && value < 2 * twoTo63;
  // A value such as 2.5 can never equal an integer. A must-unify unification reports the mismatch,
  // any other gives a warning, and both end in a failing term.
  if (!whole) {
    if (info->isMustUnify())
      info->reportTermsAreNotMatched_ifMustUnify_images(eTools::_location2Message(location),
                                                        eTools::_literal2Message(literal));
    else
      messageMgr::warning(info->_getCursor(), message::comparisontriviallyfalse());
    return failAt(*info);
  }
  // Negative values convert directly to the signed type. The others go through the unsigned one,
  // so that 2^63 and above keep their bits, and the flag tells the two apart: -1.0 is stored as -1
  // with true, while 2^63 is stored as the lowest signed pattern with false.
  const basicTypes::compileTimeInt_ex integral =
      value < 0 ? basicTypes::compileTimeInt_ex{static_cast<std::int64_t>(value), true}
                : basicTypes::compileTimeInt_ex{static_cast<std::int64_t>(static_cast<std::uint64_t>(value)),
                                                false};
  const eLiteral* whole64 = mkLiteral::integral(integral);
  // The check does not change the outcome; the literal match is made in either case.
  eTypeTools::check_eLiteral_IsInRange(info->_getCursor(), type, whole64);
  return mkTerm::literalmatch(info, location, whole64);
}

const eTerm* _norm_unify_bound_functor(normalize& n, eUnifyTermInfo* info, eTermInfo* termInfo,
                                       const eLocation* location, const eMemberDeclaration* declaration,
                                       eSymbol name, eList<eTerm> arguments) {
  // With a known functor the name decides at once: the same name goes straight to the components
  // without a functor match, another one can only fail.
  if (const auto known = tryGetCompoundBS(location)) {
    if (known->functor->name.symbol == name)
      return _norm_Unify_functorArguments(n, info, termInfo, location, known->functor, arguments);
    // Another functor than the one the location is known to hold: never unifies.
    if (info->isMustUnify())
      info->reportTermsAreNotMatched_ifMustUnify(mkTerm::location(termInfo, location), info->matchTermOpt());
    return failAt(*info);
  }
  // The functor match comes first, since the components may be read only once the location is
  // known to hold this functor.
  const eFunctor* functor = eTools::_mk_eFunctor(*info, declaration);
  return eTools::_mk_andTerm(eTools::_mk_functorMatch(info, location, declaration),
                             _norm_Unify_functorArguments(n, info, termInfo, location, functor, arguments));
}

// After the functor match all components of the bound side are bound, whatever the partly bound
// side says. Its list of states is therefore a bound copy of the other's, with the same length.
const eTerm* _norm_unify_bound_compoundBS(normalize& n, eUnifyTermInfo* info, const eLocation* bound,
                                          const eFunctor* functor, eList<eBindingState> states,
                                          const eLocation* partlyBound) {
  return eTools::_mk_andTerm(
      eTools::_mk_functorMatch(info, bound, functor->info->_getMemberDeclaration()),
      _norm_unify_compoundBS1(n, info, functor, boundCopies(states), bound, states, partlyBound));
}

const eTerm* _norm_unify_compoundBS(normalize& n, eUnifyTermInfo* info, const compoundState& first,
                                    const eLocation* firstLocation, const compoundState& second,
                                    const eLocation* secondLocation) {
  // Two known functors can be compared without a test at run time. The same declaration leads to
  // the component pairs, different ones to failure.
  if (sameDeclaration(first.functor->info->_getMemberDeclaration(),
                      second.functor->info->_getMemberDeclaration()))
    return _norm_unify_compoundBS1(n, info, first.functor, first.states, firstLocation, second.states,
                                   secondLocation);
  if (info->isMustUnify())
    info->reportTermsAreNotMatched_ifMustUnify_images(eTools::_functor2Message(first.functor),
                                                      eTools::_functor2Message(second.functor));
  return failAt(*info);
}

// Returns null when the applied term is not a functor, leaving the unification to the caller. Two
// applications of the same functor are unified argument by argument, two different functors fail,
// and any other opposite side goes through a variable.
const eTerm* _tryNorm_Unify_termApplication(normalize& n, eUnifyTermInfo* info,
                                            eApplicationInfo* applicationInfo, const eTerm* applied,
                                            eList<eTerm> arguments, const eTerm* other) {
  const eMemberDeclaration* declaration = eTools::_tryGetMemberDeclaration_eTerm(applied);
  if (!isFunctorDeclaration(declaration)) return nullptr;
  if (is<eTerm::termapplication>(other)) {
    const auto& o = as<eTerm::termapplication>(other);
    const eMemberDeclaration* otherDeclaration = eTools::_tryGetMemberDeclaration_eTerm(o.applied);
    // An application of something other than a functor, such as a function call, falls through to
    // the variable below, since its value is not known yet.
    if (isFunctorDeclaration(otherDeclaration)) {
      if (sameDeclaration(declaration, otherDeclaration))
        return _norm_Unify_list_list(n, info, arguments, o.arguments);
      info->reportTermsAreNotMatched_ifMustUnify(mkTerm::termapplication(applicationInfo, applied, arguments),
                                                 other);
      return failAt(*info);
    }
  }
  // The other side goes into a fresh variable, which is then unified with the application.
  const cursor at = info->_getCursor();
  const eTypeExpression* type = eTools::_getType(other);
  // Two occurrences of one variable: the first receives the value, the later one is for reading
  // it.
  const auto [first, later] = eTools::mk_newVariablePair(u"V", at, type, n.clauseInfo());
  // For pair(A, B) = get() this part puts the result of get() into V.
  const eTerm* evaluate = n._norm_Unify_unify(
      info, mkTerm::location(eTermInfo::_new(at, type, eTools::_getContextType(other)), first), other);
  // V is now taken apart against pair(A, B). Since V is a location, the application on the other
  // side can be turned into matches on its components.
  const eTerm* unify = n._norm_Unify_unify(info, mkTerm::location(eTermInfo::_new(at, type, type), later),
                                           mkTerm::termapplication(applicationInfo, applied, arguments));
  // The order matters: the second part reads V, which the first part fills.
  return eTools::_mk_andTerm(evaluate, unify);
}

} // namespace cvx::compiler::normalizeMatches
