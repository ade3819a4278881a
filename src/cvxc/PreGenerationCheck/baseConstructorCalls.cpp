// Default base-constructor calls: an inherited class that a constructor body leaves out and that
// has a default constructor gets `B::new(This)` at the start of the body, after the binds of the
// clause's arguments; the class is then no longer reported as uninitialised. The clause is
// replaced in its implementation (its family moves to the front).
#include "cvxc/Normalize2/normalizePolyClause.h"
#include "cvxc/PreGenerationCheck/constructorsCheck.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eEquality.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTools/eTools.h"

#include <algorithm>

namespace cvx::compiler::preGenerationCheck {

namespace {

// Both tests must hold. A constructor without arguments but with another name than `new` does not
// count, since the call built later is written as `new`.
bool isDefaultConstructor_ByInfoAndName(const ePredicateInfo* predicate, const eMemberName* name) {
  return std::u16string_view(name->name.text) == u"new" &&
         (predicate->isDefaultConstructor() || predicate->getArity() == 0);
}

// Null means that there is no constructor to call: the scope has no scope support, or none of its
// constructors passes the test. The caller then leaves the inherited class in its list.
const eMemberDeclaration* _ifScopeHasDefaultConstructor(eScope* scope) {
  eScopeSupport* support = scope->_scopeSupport();
  if (!support) return nullptr;
  const eMemberDeclaration* found = nullptr;
  support->_getNonDomain_nd([&](const eMemberDeclaration* member) {
    if (is<eMemberDeclaration::constructor>(member) &&
        isDefaultConstructor_ByInfoAndName(static_cast<const ePredicateInfo*>(member->info),
                                           as<eMemberDeclaration::constructor>(member).name))
      found = member;
    // The callback answers whether to go on, so the walk ends at the first match and `found` is
    // not overwritten by a later constructor.
    return !found;
  });
  return found;
}

// The bind of a named variable to an argument of the clause.
bool isArgumentBind(const eTerm* term) {
  // Only a bare argument on the right side counts. A bind whose value wraps the argument, in an
  // unbox for example, ends the leading chain, and the base calls are placed before it.
  if (!is<eTerm::bind>(term)) return false;
  const auto& bind = as<eTerm::bind>(term);
  return is<eLocation::variablename>(bind.where) && is<eTerm::location>(bind.value) &&
         is<eLocation::argument>(as<eTerm::location>(bind.value).where);
}

// The same scope information and the same written name and arguments.
bool isSameScopeExprTerm(const eScopeExpr* a, const eScopeExpr* b) {
  return a == b ||
         (a->info == b->info && a->name.symbol == b->name.symbol &&
          std::u16string_view(a->name.text) == std::u16string_view(b->name.text) &&
          a->namespacePath.size() == b->namespacePath.size() && a->parameters.size() == b->parameters.size());
}

} // namespace

void constructorsCheck::createMissingBaseConstructorCallTerms(const eClause* clause,
                                                              const visitResult& result) {
  // Under an `or` no call is recorded and `baseclasslist_` stays whole.
  if (result.underOr) return;
  const constrInfoList& calls = result.beforeFirstFailure;
  // When one of the calls is to a constructor of the own class, an inherited class with a default
  // constructor is still struck from the list below, but no call is made for it.
  const bool ownCalled =
      std::any_of(calls.begin(), calls.end(), [](const constrInfo& c) { return c.isOwnConstructor; });
  // A copy, because the loop erases from `baseclasslist_` and would otherwise invalidate its own
  // iterators.
  const std::vector<const eScopeExpr*> bases = baseclasslist_;
  for (const eScopeExpr* base : bases) {
    // A class counts as initialised by name or by resolving to the same scope. The scope of the
    // call is tested for null first, so two unresolved names do not match as null against null.
    const bool initialised = std::any_of(calls.begin(), calls.end(), [&](const constrInfo& c) {
      return eTools::isEqual_eScopeExpr_byName(c.initializedScope, base) ||
             (c.initializedScope->info && base->info && c.initializedScope->info->_tryGetScope() &&
              c.initializedScope->info->_tryGetScope() == base->info->_tryGetScope());
    });
    if (initialised) continue;
    eScope* scope = base->info ? base->info->_tryGetScope() : nullptr;
    if (!scope) continue;
    const eMemberDeclaration* constructor = _ifScopeHasDefaultConstructor(scope);
    if (!constructor) continue;
    if (!ownCalled) createTermForConstructorClause(clause, constructor, base);
    // Struck whether or not a call was made just above. A class that got no further than the tests
    // before this keeps its entry.
    std::erase_if(baseclasslist_, [&](const eScopeExpr* entry) { return isSameScopeExprTerm(entry, base); });
  }
}

void constructorsCheck::createTermForConstructorClause(const eClause* clause,
                                                       const eMemberDeclaration* constructor,
                                                       const eScopeExpr* base) {
  // The terms made here are kept in `baseconstructorcalls_` and later become part of the clause,
  // so the guard covers the whole construction.
  regionGuard guard(fileRegion());
  // Every new node takes the position of the inherited class's name, as the call has no place of
  // its own in the constructor body.
  const cursor at = eTools::_getScopeInfo(base)->_getCursor();
  eNamedTermInfo* selectorInfo = eNamedTermInfo::_new(at);
  // The member is set by hand because a walk reads it from the selector:
  // `commonPass::visit_namedTerm`, for one, passes over a name without a member declaration.
  selectorInfo->setMemberDeclaration(constructor);
  eTermInfo* calleeInfo = eTermInfo::_new(at);
  calleeInfo->setType(eTools::_getMemberType(constructor));
  const eTerm* callee =
      mkTerm::namedterm(calleeInfo, mkScopeExprOpt::scope(base), mk_eSelector(selectorInfo, mkName(u"new")));
  eVariableInfo* thisOccurrence = eVariableInfo::_new(at);
  // The new occurrence shares the variable information of the clause's own This instead of
  // introducing another variable.
  thisOccurrence->setVariableInfo(clause->info->thisVariableInfoOpt());
  std::vector<const eTerm*> arguments{
      mkTerm::location(eTermInfo::_new(at), mkLocation::variablename(thisOccurrence, mkName(u"This")))};
  // A generic inherited class gets one type-library argument per type argument after This.
  for (const eTerm* library :
       normalizePoly_clause(implementation_, clause)._getTypeLib_list(at, base->parameters))
    arguments.push_back(library);
  eApplicationInfo* application = eApplicationInfo::_new(at);
  application->deb_SkipCursorOnCall(true);
  // The call is only recorded here. `rebuildConstructorClause` puts it into the body and so has to
  // run afterwards.
  baseconstructorcalls_.emplace_back(mkTerm::termapplication(application, callee, mkList<eTerm>(arguments)),
                                     at);
}

void constructorsCheck::rebuildConstructorClause(const eClause* clause) {
  if (baseconstructorcalls_.empty()) return;
  regionGuard guard(fileRegion());
  // Only the body differs: the new clause shares the information object, name, arguments and
  // result of the old one.
  const eClause* rebuilt = mk_eClause(clause->info, clause->name, clause->arguments, clause->result,
                                      _insertBaseCallsToConstructorBody(clause->body));
  // The old family goes out before the new one comes in, so the implementation does not hold both
  // at once.
  implementation_->delClauseFamily(mkList<eClause>({clause}));
  implementation_->addClauseFamily_assertA(mkList<eClause>({rebuilt}));
}

// Walks down the leading argument binds (a loop: the chain may be long).
const eTerm* constructorsCheck::_insertBaseCallsToConstructorBody(const eTerm* body) const {
  // Whole conjunctions are kept, not just their left sides, because the information of each is
  // used again when the chain is rebuilt.
  std::vector<const eTerm*> binds;
  const eTerm* rest = body;
  // For `A = arg1, B = arg2, p()` the loop stores two conjunctions and leaves `p()` in `rest`.
  while (is<eTerm::andterm>(rest) && isArgumentBind(as<eTerm::andterm>(rest).left)) {
    binds.push_back(rest);
    rest = as<eTerm::andterm>(rest).right;
  }
  const eTerm* result;
  // Here the body ends in an argument bind, and the calls still have to come after it. They get a
  // succeed term to stand before: `A = arg1` becomes `A = arg1, call, succeed`.
  if (isArgumentBind(rest)) {
    const cursor at = eTools::_getCursor_eTerm(rest);
    result = mkTerm::andterm(
        eFormulaInfo::_new(at), rest,
        _buildMissingBaseConstructorCallTerm(mkTerm::succeedterm(eSucceedTermInfo::_new(at))));
  } else {
    result = _buildMissingBaseConstructorCallTerm(rest);
  }
  // Rebuilt from the innermost bind outwards, which gives the binds their old order. The old
  // conjunctions are not changed.
  for (auto it = binds.rbegin(); it != binds.rend(); ++it)
    result = mkTerm::andterm(as<eTerm::andterm>(*it).info, as<eTerm::andterm>(*it).left, result);
  return result;
}

// The call recorded last runs first.
const eTerm* constructorsCheck::_buildMissingBaseConstructorCallTerm(const eTerm* term) const {
  const eTerm* group = term;
  // With calls c1 and c2 recorded in that order and the term t, the steps give `c1, t` and then
  // `c2, c1, t`. With none recorded the term comes back unchanged.
  for (const auto& [call, at] : baseconstructorcalls_)
    group = mkTerm::andterm(eFormulaInfo::_new(at), call, group);
  return group;
}

} // namespace cvx::compiler::preGenerationCheck
