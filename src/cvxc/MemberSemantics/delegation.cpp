// Delegation look-up and the generated forwarding clauses.
#include "cvxc/MemberSemantics/delegation.h"

#include "cvxc/MemberSemantics/generatedNames.h"
#include "cvxc/MemberSemantics/predicateLookUp.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/ePredicateOrigins.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"

#include <vector>

namespace cvx::compiler::delegation {

using namespace eTree;

namespace {

// A predicate keeps its arrow type as its own type, while a property is seen through the predicate
// type derived for it. For other member kinds the result is null, which the delegation test below
// reads as no match.
const eTypeExpression* _tryGetPredicateOrProperty_ArrowType(const eMemberDeclaration* member) {
  if (is<eMemberDeclaration::predicate>(member)) return member->info->_getType();
  if (is<eMemberDeclaration::property>(member))
    return static_cast<const ePropertyInfo*>(member->info)->_getPredicateArrowType();
  return nullptr;
}

// Compares the kind, ellipsis and arity written in a resolution with an arrow type. A resolution
// without written properties matches on its name alone, so it returns true before the type is
// looked at.
bool isMatchingResolutionProperties(const ePredicateResolutionProperties* properties,
                                    const eTypeExpression* type) {
  using written = ePredicateResolutionProperties::predicateresolutionproperties;
  if (!is<written>(properties)) return true;
  if (!is<eTypeExpression::arrowtype>(type)) return false;
  const written& wanted = as<written>(properties);
  const auto& arrow = as<eTypeExpression::arrowtype>(type);
  const bool returnsValue = !is<eTypeExpression::notypeexpression>(arrow.returnType);
  // An arrow type with a return type counts as a function. A resolution written as a function
  // therefore rejects a predicate of the same name and arity, and the other way round.
  if (returnsValue != (wanted.predicateOrFunction == basicTypes::predicateOrFunction::functionkind))
    return false;
  // The ellipsis is compared even when the arity is left out, so a resolution without arity and
  // without ellipsis does not cover p(X, ...).
  if (is<eEllipsisType::ellipsis>(arrow.ellipsis) != (wanted.ellipsis == eEllipsis::ellipsis)) return false;
  // A delegation written without an arity covers every arity, as resolutions do.
  return wanted.arity == noArity || wanted.arity == arrow.arguments->_getArity();
}

// Decides by name, then by properties. The interface the member comes from plays no part, so one
// predicate delegation can cover members of the same name in several interfaces.
bool isPredicateDelegation_forPredicateOrProperty(const ePredicateResolution* resolution,
                                                  const eMemberDeclaration* member) {
  if (resolution->name.symbol != member->name->name.symbol) return false;
  const eTypeExpression* type = _tryGetPredicateOrProperty_ArrowType(member);
  return type && isMatchingResolutionProperties(resolution->properties, type);
}

// The test runs both ways because either side may be the copy made through "predicates from". Both
// arguments must be non-null, as the caller ensures, so that an absent original is not mistaken
// for a match.
bool sameOrCopied(ePredicateInfo* p, ePredicateInfo* q) {
  return p == q || p->_tryGetPredicatesFromOriginalInfo() == q || q->_tryGetPredicatesFromOriginalInfo() == p;
}

// Looks for the member's predicate, or a copy of it, in the scope and in the scopes it supports.
// This catches a delegated interface that shares the single predicate without supporting the
// interface the member belongs to.
bool isPredicateOrPropertySupported(eScope* scope, const eMemberDeclaration* member) {
  ePredicateInfo* wanted = eTools::_tryGetPredicateOrPropertyPredicateInfo(member);
  if (!wanted) return false;
  // The scope itself goes in first, so its own members are searched before those of the supported
  // scopes.
  std::vector<eScope*> scopes{scope};
  predicateLookUp::_getSupportedScopeAll_nd(scope, [&](eScope* supported) {
    scopes.push_back(supported);
    return true;
  });
  for (eScope* candidate : scopes) {
    bool found = false;
    if (eScopeSupport* support = candidate->_scopeSupport())
      support->_getMemberDeclaration_nd([&](const eMemberDeclaration* other) {
        ePredicateInfo* info = eTools::_tryGetPredicateOrPropertyPredicateInfo(other);
        // The flag is overwritten for each member, so the enumeration has to stop at the first
        // hit; otherwise a later member would reset it to false.
        found = info && sameOrCopied(wanted, info);
        return !found;
      });
    if (found) return true;
  }
  return false;
}

// Tries the cheap tests first: the same interface, then an interface that supports it, and last a
// member by member search. A delegated expression that has no info or leads to no scope covers
// nothing.
bool isInterfaceDelegation_forPredicateOrProperty(const eScopeExpr* delegated, eScope* interface,
                                                  const eMemberDeclaration* member) {
  eScope* scope = delegated->info ? delegated->info->_tryGetScope() : nullptr;
  if (!scope) return false;
  if (scope == interface) return true;
  bool supports = false;
  predicateLookUp::_getSupportedScopeAll_nd(scope, [&](eScope* supported) {
    // Returning false on a hit ends the enumeration, which keeps the flag from being overwritten
    // by the next supported scope.
    supports = supported == interface;
    return !supports;
  });
  return supports || isPredicateOrPropertySupported(scope, member);
}

const eTerm* variableTerm(const cursor& at, std::uint32_t position) {
  return mkTerm::location(
      eTermInfo::_new(at),
      mkLocation::variablename(eVariableInfo::_new(at), generatedNames::delegateArgument(position)));
}

// Positions run from 1 to the arity and the ellipsis comes last: arity 2 with ellipsis gives X@1,
// X@2, ... . The names depend on the position alone, so two separately built lists refer to the
// same variables.
eList<eTerm> argumentList(const cursor& at, std::uint32_t arity, bool ellipsis) {
  std::vector<const eTerm*> terms;
  for (std::uint32_t n = 1; n <= arity; ++n) terms.push_back(variableTerm(at, n));
  if (ellipsis)
    terms.push_back(mkTerm::location(eTermInfo::_new(at), mkLocation::ellipsis(eVariableInfo::_new(at))));
  return mkList<eTerm>(std::span<const eTerm* const>(terms));
}

} // namespace

// Goes through the delegations twice, so a predicate delegation wins even when an interface
// delegation stands before it. Within each pass the first match in list order is taken, and no
// match gives an empty result.
std::optional<delegateFact> tryGetDelegateFact(eClassImplementation* implementation, eScope* interface,
                                               const eMemberDeclaration* member) {
  const auto delegations = static_cast<eClassImplementationScope*>(implementation)->_getDelegationList();
  for (const eDelegation* d : delegations)
    if (is<eDelegation::predicatedelegation>(d)) {
      const auto& p = as<eDelegation::predicatedelegation>(d);
      if (isPredicateDelegation_forPredicateOrProperty(p.predicate, member))
        return delegateFact{p.object, p.position};
    }
  for (const eDelegation* d : delegations)
    if (is<eDelegation::interfacedelegation>(d)) {
      const auto& i = as<eDelegation::interfacedelegation>(d);
      if (isInterfaceDelegation_forPredicateOrProperty(i.interface, interface, member))
        return delegateFact{i.object, i.position};
    }
  return std::nullopt;
}

// Needs a predicate with an arrow type and a fact given as a named term; anything else is an
// internal error. A property can be matched by the look-up above but ends in that error here, so
// callers must handle properties in another way.
const eClause* _createDelegateClause(const delegateFact& delegate, const eMemberDeclaration* member,
                                     typeSubstitution* substitution) {
  const cursor at = delegate.position;
  const eTypeExpression* type = is<eMemberDeclaration::predicate>(member)
                                    ? eTools::_getEffectiveType(member->info->_getType())
                                    : nullptr;
  if (!type || !is<eTypeExpression::arrowtype>(type))
    messageMgr::internalError(at, u"Only delegate predicates (with arrowType): " +
                                      eTools::_member2Message(member));
  if (!is<eTerm::namedterm>(delegate.fact))
    messageMgr::internalError(at,
                              u"Delegate fact must be a namedTerm: " + eTools::_term2Message(delegate.fact));
  const auto& arrow = as<eTypeExpression::arrowtype>(type);
  const std::uint32_t arity = arrow.arguments->_getArity();
  const bool ellipsis = is<eEllipsisType::ellipsis>(arrow.ellipsis);

  eClauseInfo* info = eClauseInfo::_new(at);
  // The clause is tied to its declaration here, together with the substitution the caller
  // supplies, so it does not depend on a later match by name.
  info->setMemberDeclaration(member);
  info->setTypeSubstitution(substitution);
  info->isDelegate(true);

  const eSelector* factSelector = as<eTerm::namedterm>(delegate.fact).selector;
  eNamedTermInfo* factInfo = eNamedTermInfo::_new(at);
  // The new reference gets its own info at the delegation's position but keeps the declarations
  // already found for the fact. A selector without info has none to pass on.
  if (factSelector->info) factInfo->declSubstList(factSelector->info->declSubstList());
  const eTerm* factReference = mkTerm::namedterm(eTermInfo::_new(at), mkScopeExprOpt::noscope(),
                                                 mk_eSelector(factInfo, factSelector->name));
  eNamedTermInfo* memberInfo = eNamedTermInfo::_new(at);
  // The called member is attached directly with the null substitution, so the selector after the
  // fact already names its declaration.
  memberInfo->declSubstList(mkList<declSubst>({mk_declSubst(member, typeSubstitution::null())}));
  const eTerm* callee = mkTerm::objectselectorapplication(eTermInfo::_new(at), factReference,
                                                          mk_eSelector(memberInfo, member->name->name));
  const eTerm* call =
      mkTerm::termapplication(eApplicationInfo::_new(at), callee, argumentList(at, arity, ellipsis));
  // The same call lands in one of two places: as the body for a predicate, or as the return value
  // for a function. The other place is filled with noterm.
  const bool isPredicate = is<eTypeExpression::notypeexpression>(arrow.returnType);
  return mk_eClause(info, mk_eClauseName(eBaseInfo::_new(at), member->name->name),
                    argumentList(at, arity, ellipsis), isPredicate ? mkTerm::noterm() : call,
                    isPredicate ? call : mkTerm::noterm());
}

} // namespace cvx::compiler::delegation
