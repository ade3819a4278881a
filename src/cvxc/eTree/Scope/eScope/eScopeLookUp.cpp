// Name look-up of the common scope implementation: the places visible from a scope in their
// order (own members, the scope class's internal look-up, opened scopes, the built-in scope, the
// interface domains of the global class), the kind filter, the fallback to properties whose value
// is a predicate, and qualified names. The first place that finds something ends the search.
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/declaredNames.h"
#include "cvxc/eTree/Scope/eScope/conflictHooks.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/Scope/eScope/identitySet.h"
#include "cvxc/eTree/Scope/eScope/lookUpMemo.h"
#include "cvxc/eTree/Scope/eScope/memberTableAccess.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"

#include <optional>
#include <unordered_set>

namespace cvx::compiler::eTree {

using lookUpIdent = eScope::lookUpIdent;
using lookUpKind = eScope::lookUpKind;

namespace {

enum class extraSearchKind { inscopeonlybythis, internalbythis, openedscopes, qualifiedinternalbythis };

bool isNoDomain(const lookUpIdent& i) {
  return i.kind.kind == lookUpKind::Kind::nodomain;
}

declSubstList collect(auto&& enumerate) {
  declSubstList list;
  enumerate([&](const declSubstEntry& e) {
    list.push_back(e);
    return true;
  });
  return list;
}

void cutOffInternalPropertyPredicates(declSubstList& list) {
  list.filter(
      [](const declSubstEntry& e) { return !scopeSupport::isInternalPropertyPredicate(e.declaration); });
}

bool isVirtualPredicateOrProperty(const eMemberDeclaration* member) {
  if (is<eMemberDeclaration::predicate>(member))
    return as<eMemberDeclaration::predicate>(member).memberKind == eMemberKind::objectmember;
  if (is<eMemberDeclaration::property>(member))
    return as<eMemberDeclaration::property>(member).memberKind == eMemberKind::objectmember;
  return false;
}

eCompilationUnit* currentUnit() {
  return eCompilationUnit::current();
}

// The arrow type a property was declared with, when its type is one.
const eTypeExpression* propertyNativeArrowType(const eMemberDeclaration* property) {
  const eTypeExpression* type = property->info->_getType();
  return is<eTypeExpression::arrowtype>(type) ? type : nullptr;
}

} // namespace

// --- The kind filter and the own-scope search ----------------------------------------------------------

bool scopeSupport::isInternalPropertyPredicate(const eMemberDeclaration* member) {
  if (!is<eMemberDeclaration::predicate>(member)) return false;
  return static_cast<ePredicateInfo*>(member->info)->implementationOfPropertyOpt() != nullptr;
}

bool scopeSupport::isValidUsageMember(const eMemberDeclaration* member, const lookUpKind& kind) {
  switch (kind.kind) {
  case lookUpKind::Kind::nodomain: {
    if (is<eMemberDeclaration::functor>(member) && factOfFunctor(member) == std::optional<bool>(true))
      return false;
    if (!isValidUsage(member, kind.returns, kind.parentheses)) return false;
    switch (kind.object) {
    case eScope::isObjectKind::nomatterisobject:
      return true;
    case eScope::isObjectKind::objectkind:
      return eTools::is_ObjectMember(member);
    case eScope::isObjectKind::classkind:
      return !eTools::is_ObjectMember(member);
    }
    return false;
  }
  case lookUpKind::Kind::factdbfunctor: {
    if (!is<eMemberDeclaration::functor>(member)) return false;
    const std::optional<bool> factVariable = factOfFunctor(member);
    return factVariable && *factVariable == (kind.fact == eScope::factDBFunctorKind::factvaronly);
  }
  case lookUpKind::Kind::constant:
    return is<eMemberDeclaration::constant>(member);
  case lookUpKind::Kind::domain:
    return false;
  }
  return false;
}

bool eScopeSupport::_lookUpDS_inScopeOnly_nd_base(typeSubstitution* t, const lookUpIdent& i,
                                                  eYield<const declSubstEntry&> yield) {
  if (i.kind.kind == lookUpKind::Kind::domain)
    return _getDomain_nd(i.name, i.arity, [&](const eMemberDeclaration* d) {
      return yield(declSubstEntry{d, t});
    });
  return _getNonDomain_nd(i.name, i.arity, [&](const eMemberDeclaration* d) {
    if (scopeSupport::isInternalPropertyPredicate(d) || !scopeSupport::isValidUsageMember(d, i.kind))
      return true;
    return yield(declSubstEntry{d, t});
  });
}

// --- Supported interfaces and opened scopes --------------------------------------------------------------

scopeSupport::scopeAndSubst scopeSupport::_tryGetScopeAndComposeSubst(const eScopeExpr* scope,
                                                                      typeSubstitution* outer) {
  eScope* s = scope->info->_tryGetScope();
  if (!s) return {};
  eScopeSupport* support = s->_scopeSupport();
  if (!support || support->site()->_scopeErrorFlag()) return {};
  return {s, support->_composeTypeSubstitution(scope->parameters, outer)};
}

bool scopeSupport::_lookUpDS_scopeExpr_supports_nd(const eScopeExpr* scope, typeSubstitution* t,
                                                   const lookUpIdent& i,
                                                   eYield<const declSubstEntry&> yield) {
  const scopeAndSubst found = _tryGetScopeAndComposeSubst(scope, t);
  if (!found.scope) return true;
  return found.scope->_scopeSite()->_lookUpDS_inscope_and_supports_nd(found.substitution, i, yield);
}

// Transitive and depth first, in declaration order at every level. Interfaces are expanded here
// with an explicit stack, so that a long chain of supported interfaces does not use the machine
// stack; an interface already on the current path (a supports cycle not yet broken by scope
// linking) is not entered again. Other scope kinds answer through their own hook. Short paths are
// searched in the stack itself, so a look-up through ordinary chains allocates nothing; a path
// longer than `scannedDepth` is also kept in a hash set, so that a long chain stays linear.
bool eScopeSupport::_lookUpDS_supports_nd(typeSubstitution* t, const lookUpIdent& i,
                                          eYield<const declSubstEntry&> yield) {
  struct frame {
    eScopeSupport* scope;
    typeSubstitution* substitution;
    std::size_t next = 0;
  };
  constexpr std::size_t scannedDepth = 32;
  smallVector<frame, 8> stack{{this, t}};
  std::unordered_set<eScopeSupport*> deepPath; // the path, once it grew beyond scannedDepth
  const auto onPath = [&](eScopeSupport* s) {
    if (!deepPath.empty()) return deepPath.contains(s);
    for (const frame& f : stack) {
      if (f.scope == s) return true;
    }
    return false;
  };
  while (!stack.empty()) {
    frame& top = stack.back();
    if (top.next == top.scope->supportedinterface_.size()) {
      eScopeSupport* done = top.scope;
      stack.pop_back();
      if (!deepPath.empty()) {
        deepPath.erase(done);
        if (stack.size() <= scannedDepth) deepPath.clear();
      }
      continue;
    }
    const eScopeExpr* e = top.scope->supportedinterface_[top.next++];
    const scopeSupport::scopeAndSubst found = scopeSupport::_tryGetScopeAndComposeSubst(e, top.substitution);
    if (!found.scope) continue;
    eScopeSupport* next = found.scope->_scopeSupport();
    if (!found.scope->isInterface()) {
      if (!found.scope->_scopeSite()->_lookUpDS_inscope_and_supports_nd(found.substitution, i, yield))
        return false;
      continue;
    }
    if (onPath(next)) continue;
    if (!next->_lookUpDS_inScopeOnly_nd_base(found.substitution, i, yield)) return false;
    stack.push_back({next, found.substitution});
    if (!deepPath.empty()) {
      deepPath.insert(next);
    } else if (stack.size() > scannedDepth) {
      for (const frame& f : stack) deepPath.insert(f.scope);
    }
  }
  return true;
}

bool eScopeSupport::_lookUpDS_openedScope_nd(typeSubstitution* t, const lookUpIdent& i,
                                             eYield<const declSubstEntry&> yield) {
  for (std::size_t k = 0; k < openedscope_.size(); ++k) {
    const scopeSupport::scopeAndSubst found = scopeSupport::_tryGetScopeAndComposeSubst(openedscope_[k], t);
    if (!found.scope) continue;
    const bool going = found.scope->_scopeSite()->_lookUpDS_inScopeOnly_nd(
        found.substitution, i,
        [&](const declSubstEntry& e) { return isVirtualPredicateOrProperty(e.declaration) || yield(e); });
    if (!going) return false;
  }
  return true;
}

declSubstList eScopeSupport::_lookUpDS_inScopeOnly(typeSubstitution* t, const lookUpIdent& i) {
  // Accelerate the common case: the scope class adds nothing to its own table's members.
  if (ownSearchIsCommon_) return collect([&](auto y) { _lookUpDS_inScopeOnly_nd_base(t, i, y); });
  return collect([&](auto y) { site_->_lookUpDS_inScopeOnly_nd(t, i, y); });
}

declSubstList eScopeSupport::_lookUpDS_inscope_and_supports(typeSubstitution* t, const lookUpIdent& i) {
  return collect([&](auto y) { site_->_lookUpDS_inscope_and_supports_nd(t, i, y); });
}

declSubstList eScopeSupport::_lookUpDS_supports(typeSubstitution* t, const lookUpIdent& i) {
  return collect([&](auto y) { _lookUpDS_supports_nd(t, i, y); });
}

declSubstList eScopeSupport::_lookUpDS_openedScope(typeSubstitution* t, const lookUpIdent& i) {
  return collect([&](auto y) { _lookUpDS_openedScope_nd(t, i, y); });
}

// --- The search ------------------------------------------------------------------------------------------

namespace {

bool returnKindFits(eScope::returnKind r, const eTypeExpression* returnType) {
  const bool none = is<eTypeExpression::notypeexpression>(returnType);
  return r == eScope::returnKind::nomatterreturnkind || (r == eScope::returnKind::returnsvoid) == none;
}

bool objectKindFits(eScope::isObjectKind o, eMemberKind kind) {
  return o == eScope::isObjectKind::nomatterisobject ||
         (o == eScope::isObjectKind::objectkind) == (kind == eMemberKind::objectmember);
}

} // namespace

namespace {

// A name used like a predicate may denote a property whose value is a predicate of that arity.
declSubstList propertiesOfArrowType(eScopeSupport& scope, typeSubstitution* t, const lookUpIdent& i,
                                    extraSearchKind where) {
  if (!isNoDomain(i) || !memberTableAccess::anyPropertyEntered()) return {};
  lookUpIdent again = i;
  again.arity = 0;
  declSubstList found;
  switch (where) {
  case extraSearchKind::inscopeonlybythis:
    found = scope._lookUpDS_inScopeOnly(t, again);
    break;
  case extraSearchKind::internalbythis:
    found = scope.site()->_lookUpDS_internal(t, again);
    break;
  case extraSearchKind::openedscopes:
    found = scope._lookUpDS_openedScope(t, again);
    break;
  case extraSearchKind::qualifiedinternalbythis:
    found = scope.site()->_lookUpDS_qualified_internal(t, again);
    break;
  }
  found.filter([&](const declSubstEntry& e) {
    if (!is<eMemberDeclaration::property>(e.declaration)) return false;
    const eTypeExpression* type = propertyNativeArrowType(e.declaration);
    if (!type || !is<eTypeExpression::arrowtype>(type)) return false;
    const auto& arrow = as<eTypeExpression::arrowtype>(type);
    if (arrow.arguments->_getListOrEmpty().size() != i.arity) return false;
    return returnKindFits(i.kind.returns, arrow.returnType) &&
           objectKindFits(i.kind.object, as<eMemberDeclaration::property>(e.declaration).memberKind);
  });
  return found;
}

// The step check: predicates that implement properties leave a nodomain result, an empty result
// falls back to properties of arrow type, and a non-empty one passes the result check.
bool stepCheck(eScopeSupport& scope, typeSubstitution* t, const lookUpIdent& i, declSubstList& list,
               extraSearchKind where) {
  // The own-scope search leaves such predicates out already (every scope class's own search ends
  // in the common one).
  if (isNoDomain(i) && where != extraSearchKind::inscopeonlybythis) cutOffInternalPropertyPredicates(list);
  if (list.empty()) list = propertiesOfArrowType(scope, t, i, where);
  return scopeSupport::lookUpDS_checkResult(i, list);
}

// The interface domains of the global class: the name prefixed by a namespace path.
declSubstList interfaceDomains(eScopeSupport& scope, typeSubstitution* t, const lookUpIdent& i,
                               eScope* global) {
  eScopeSupport* g = global->_scopeSupport();
  if (!g) return {};
  // A name written from the root, \a\name, is the domain a\name and nothing else.
  const std::u16string_view written(i.name);
  if (!written.empty() && written.front() == u'\\') {
    lookUpIdent rooted = i;
    rooted.name = runtime::InsertSymbol(written.substr(1));
    return g->_lookUpDS_inScopeOnly(t, rooted);
  }
  const auto prefixed = [&](eList<eNamespaceName> path) {
    lookUpIdent named = i;
    named.name = runtime::InsertSymbol(namespacePrefixText(path) + std::u16string(i.name));
    return g->_lookUpDS_inScopeOnly(t, named);
  };
  const eList<eNamespaceName> own = scope.eNamespace();
  if (!own.empty() && !isRootNamespacePath(own)) {
    declSubstList found = prefixed(own);
    if (!found.empty()) return found;
  }
  const auto& context = scope._getNamespaceContext();
  if (!context.empty()) {
    declSubstList joined = prefixed(context.back());
    for (std::size_t k = context.size() - 1; k-- > 0;)
      joined = scopeSupport::_unionDS(prefixed(context[k]), joined);
    if (!joined.empty()) return joined;
  }
  return g->_lookUpDS_inScopeOnly(t, i);
}

// The built-in scope's own members of the name, kept while a look-up window keeps the answers of the
// question: every scope that does not declare or open the name asks the built-in scope the same (the
// built-in operators from every class's constants, the built-in domains from every declaration).
// Nothing enters the built-in scope once it is made, so they outlast the window: the next
// implementation's window asks the same. Whether the result check reports them is kept with them.
// Null where no window keeps them.
const lookUpMemo::answer* builtInMembersKept(eScopeSupport& builtIn, typeSubstitution* t,
                                             const lookUpIdent& i) {
  if (t != typeSubstitution::null() || !lookUpMemo::keepsAnswersOf(i)) return nullptr;
  const std::uint32_t changes = builtIn.changeCount();
  if (const lookUpMemo::answer* kept = lookUpMemo::findLasting(&builtIn, changes, i)) return kept;
  declSubstList found = builtIn._lookUpDS_inScopeOnly(t, i);
  const bool ambiguous = scopeSupport::hasAmbiguousCandidates(found);
  return lookUpMemo::keepLasting(&builtIn, changes, i,
                                 {std::move(found), ambiguous, nullptr, 0, {}, 0, nullptr});
}

eScopeSupport* builtInScope(eCompilationUnit* unit) {
  eClassDeclaration* builtin = unit ? unit->_tryGetBuiltinClassDeclaration() : nullptr;
  return builtin ? builtin->_scopeSupport() : nullptr;
}

// The result of a look-up that the built-in scope's kept answer (with candidates) ends, its result
// check made. `whole`, when given, learns that answer (whose result check is kept with it): the
// result is then empty, and the candidates are the kept answer's, not copied.
declSubstList answeredByBuiltIn(const lookUpMemo::answer* kept, const lookUpIdent& i,
                                const lookUpMemo::answer** whole) {
  if (kept->ambiguous) scopeSupport::lookUpDS_checkResult(i, kept->candidates());
  if (!whole) return kept->candidates();
  *whole = kept;
  return {};
}

declSubstList lookUpDS1(eScopeSupport& scope, typeSubstitution* t, const lookUpIdent& i,
                        const lookUpMemo::answer** whole = nullptr) {
  eCompilationUnit* unit = currentUnit();
  eScopeSupport* builtIn = builtInScope(unit);
  // Accelerate the names only the built-in scope declares (its operators and domains, asked from
  // every class): the places searched before it have none of them.
  if (builtIn && !declaredNames::declaredOutsideBuiltIn(i.name))
    if (const lookUpMemo::answer* kept = builtInMembersKept(*builtIn, t, i);
        kept && !kept->candidates().empty())
      return answeredByBuiltIn(kept, i, whole);
  declSubstList found = scope._lookUpDS_inScopeOnly(t, i);
  if (stepCheck(scope, t, i, found, extraSearchKind::inscopeonlybythis)) return found;
  found = scope.site()->_lookUpDS_internal(t, i);
  if (stepCheck(scope, t, i, found, extraSearchKind::internalbythis)) return found;
  found = scope._lookUpDS_openedScope(t, i);
  if (stepCheck(scope, t, i, found, extraSearchKind::openedscopes)) return found;
  if (builtIn) {
    if (const lookUpMemo::answer* kept = builtInMembersKept(*builtIn, t, i)) {
      if (!kept->candidates().empty()) return answeredByBuiltIn(kept, i, whole);
    } else {
      found = builtIn->_lookUpDS_inScopeOnly(t, i);
      if (scopeSupport::lookUpDS_checkResult(i, found)) return found;
    }
  }
  if (i.kind.kind == lookUpKind::Kind::domain && unit) {
    found = interfaceDomains(scope, t, i, unit->_getGlobalClassDeclaration());
    if (scopeSupport::lookUpDS_checkResult(i, found)) return found;
  }
  scopeSupport::lookUpErrorReport(i, scope.child());
  return {};
}

} // namespace

// No predicate that implements a property is left to cut off here: the steps that search places
// remove them (the step check) or never find them (the own-scope searches of the built-in scope and
// of the global class's domains). While a look-up window is open, candidates found without a
// substitution are kept and handed back to the same question; the result check, the only report
// of a search that finds something, runs on them again whenever it reports them, and a name found
// nowhere gets the report of a name that is not found again, as the search gives it.
declSubstList eScopeSupport::_lookUpDS(typeSubstitution* t, const lookUpIdent& i) {
  if (t != typeSubstitution::null()) return lookUpDS1(*this, t, i);
  if (const lookUpMemo::answer* kept = _lookUpDS_kept(i)) return kept->candidates();
  return lookUpDS1(*this, t, i);
}

const lookUpMemo::answer* eScopeSupport::_lookUpDS_kept(const lookUpIdent& i) {
  if (!lookUpMemo::keepsAnswersOf(i)) return nullptr;
  if (const lookUpMemo::answer* kept = lookUpMemo::find(this, lookUpMemo::search::plain, i)) {
    if (kept->candidates().empty())
      scopeSupport::lookUpErrorReport(i, child());
    else if (kept->ambiguous)
      scopeSupport::lookUpDS_checkResult(i, kept->candidates());
    return kept;
  }
  const lookUpMemo::answer* whole = nullptr;
  declSubstList found = lookUpDS1(*this, typeSubstitution::null(), i, &whole);
  const bool ambiguous = whole ? whole->ambiguous : scopeSupport::hasAmbiguousCandidates(found);
  return lookUpMemo::keep(this, lookUpMemo::search::plain, i,
                          {std::move(found), ambiguous, nullptr, 0, {}, 0, whole});
}

// A qualified search that finds something reports only through the result check on the name
// asked, and one that finds nothing only through the report of a name not found here; both are
// replayed on the kept answer. A domain may be found under the name prefixed by the namespace,
// whose result check reports that name instead: domains are searched each time.
const lookUpMemo::answer* eScopeSupport::_lookUpDS_qualified_kept(const lookUpIdent& i) {
  if (i.kind.kind == lookUpKind::Kind::domain || !lookUpMemo::keepsAnswersOf(i)) return nullptr;
  if (const lookUpMemo::answer* kept = lookUpMemo::find(this, lookUpMemo::search::qualified, i)) {
    if (kept->candidates().empty())
      lookUpErrorReport_qualified(i);
    else if (kept->ambiguous)
      scopeSupport::lookUpDS_checkResult(i, kept->candidates());
    return kept;
  }
  declSubstList found = _lookUpDS_qualified(typeSubstitution::null(), i);
  const bool ambiguous = scopeSupport::hasAmbiguousCandidates(found);
  return lookUpMemo::keep(this, lookUpMemo::search::qualified, i,
                          {std::move(found), ambiguous, nullptr, 0, {}, 0, nullptr});
}

declSubstList eScopeSupport::_lookUpDS_qualified(typeSubstitution* t, const lookUpIdent& i) {
  declSubstList found = site_->_lookUpDS_qualified_internal(t, i);
  if (stepCheck(*this, t, i, found, extraSearchKind::qualifiedinternalbythis)) return found;
  if (isGlobal()) {
    eCompilationUnit* unit = currentUnit();
    eClassDeclaration* builtin = unit ? unit->_tryGetBuiltinClassDeclaration() : nullptr;
    if (builtin && builtin->_scopeSupport()) {
      found = builtin->_scopeSupport()->_lookUpDS_inScopeOnly(t, i);
      if (scopeSupport::lookUpDS_checkResult(i, found)) return found;
    }
    if (i.kind.kind == lookUpKind::Kind::domain) {
      lookUpIdent named = i;
      named.name = runtime::InsertSymbol(namespacePrefixText(eNamespace_) + std::u16string(i.name));
      found = _lookUpDS_inScopeOnly(t, named);
      if (scopeSupport::lookUpDS_checkResult(named, found)) return found;
    }
  }
  lookUpErrorReport_qualified(i);
  return {};
}

namespace {

declarationList declarationsOf(const declSubstList& list) {
  declarationList declarations;
  for (const declSubstEntry& e : list) declarations.push_back(e.declaration);
  return declarations;
}

} // namespace

declarationList eScopeSupport::_lookUp(const lookUpIdent& i) {
  return declarationsOf(_lookUpDS(typeSubstitution::null(), i));
}

declarationList eScopeSupport::_lookUp_inScopeOnly(const lookUpIdent& i) {
  return declarationsOf(_lookUpDS_inScopeOnly(typeSubstitution::null(), i));
}

declarationList eScopeSupport::_lookUp_qualified(const lookUpIdent& i) {
  return declarationsOf(_lookUpDS_qualified(typeSubstitution::null(), i));
}

// --- Result lists ----------------------------------------------------------------------------------------

namespace {

// The identity under which a declaration counts in a result set: copies of one predicate count as
// the predicate they were taken from, and a predicate's declarations as its information.
const void* setIdentityOf(const eMemberDeclaration* member) {
  ePredicateInfo* predicate = eTools::_tryGetPredicateInfo(member);
  if (!predicate) return member;
  ePredicateInfo* from = predicate->_tryGetPredicatesFromOriginalInfo();
  return from ? from : predicate;
}

} // namespace

declSubstList scopeSupport::_unionDS(const declSubstList& first, const declSubstList& second) {
  if (first.empty()) return second;
  identitySet inSecond;
  for (const declSubstEntry& e : second) inSecond.insert(setIdentityOf(e.declaration));
  declSubstList result;
  for (const declSubstEntry& e : first) {
    if (!inSecond.contains(setIdentityOf(e.declaration))) result.push_back(e);
  }
  result.append(second);
  return result;
}

declSubstList scopeSupport::_toSetDS(const declSubstList& list) {
  identitySet met;
  declSubstList result;
  for (const declSubstEntry& e : list) {
    if (met.insert(setIdentityOf(e.declaration))) result.push_back(e);
  }
  return result;
}

} // namespace cvx::compiler::eTree
