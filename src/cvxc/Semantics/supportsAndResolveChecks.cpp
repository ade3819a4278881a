// The supports, inherits, resolve and delegate sections of class implementations: the supports
// list is completed with what the implementation's objects really support (the construction
// interfaces of inherited classes, delegated interfaces), and the sections are checked against
// each other. The checks report and go on; they change nothing.
#include "cvxc/Semantics/memberSemantics.h"
#include "cvxc/Semantics/scopeQualifiers.h"
#include "cvxc/Semantics/unitScopes.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eScopeTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"

#include <algorithm>
#include <vector>

namespace cvx::compiler::scopeQualifiers {

using namespace eTree;
using context_t = memberSemantics::predicatesResolutionContext;

namespace {

// The cast is unchecked: it relies on an implementation node being an eClassImplementationScope
// object, and it turns the tree's view of the class into the one that holds its inherits, resolve
// and delegate lists.
eClassImplementationScope* implementationScope(eClassImplementation* implementation) {
  return static_cast<eClassImplementationScope*>(implementation);
}

// Null stands for two cases, no expression at all and an expression that has no scope. Callers
// treat both as nothing to compare and must test the result before using it.
eScope* scopeOf(const eScopeExpr* expr) {
  return expr ? expr->info->_tryGetScope() : nullptr;
}

// An expression without a scope does not count as erroneous here, so a caller that needs the scope
// still has to test for it separately.
bool isErroneous(const eScopeExpr* expr) {
  eScope* scope = scopeOf(expr);
  return scope && scope->_scopeSite() && scope->_scopeSite()->_scopeErrorFlag();
}

// The same test as isErroneous for callers that already hold the scope; null gives false.
bool hasErrorFlag(eScope* scope) {
  return scope && scope->_scopeSite() && scope->_scopeSite()->_scopeErrorFlag();
}

// Both have a scope and it is the same.
bool isSameScope(const eScopeExpr* a, const eScopeExpr* b) {
  // The null test matters: without it two expressions that both lack a scope would compare equal.
  // Only the scopes are compared, so two uses of one generic interface with different type
  // arguments count as the same.
  eScope* first = scopeOf(a);
  return first && first == scopeOf(b);
}

// Null when the implementation has no class declaration as well as when its declaration names no
// construction interface. A check that must tell these apart, as check_InheritsConstrObject does,
// asks for the declaration itself.
const eScopeExpr* constructionInterfaceOf(eClassImplementation* implementation) {
  eClassDeclarationScope* declaration = implementationScope(implementation)->_tryGetClassDeclaration();
  return declaration ? declaration->constructionExpr() : nullptr;
}

bool constructsObjects(eClassImplementation* implementation) {
  return constructionInterfaceOf(implementation) != nullptr;
}

// Asks the installed member semantics rather than reading the supports section, so the answer is a
// list of scopes, without the type arguments or source positions of the entries.
std::vector<eScope*> supportedScopes(eClassImplementation* implementation) {
  return installedMemberSemantics().getSupportedScopeList(implementation);
}

// Compares scope pointers, so membership means the very same scope object, not an equal name.
bool contains(const std::vector<eScope*>& scopes, eScope* scope) {
  return std::find(scopes.begin(), scopes.end(), scope) != scopes.end();
}

// The class an interface or predicate resolution names; none for the two external kinds.
const eScopeExpr* resolvedClass(const eResolution* resolution) {
  using R = eResolution;
  if (is<R::interfaceresolution>(resolution)) return as<R::interfaceresolution>(resolution).from;
  if (is<R::fromscopepredicateresolution>(resolution))
    return as<R::fromscopepredicateresolution>(resolution).from;
  if (is<R::renamepredicateresolution>(resolution)) return as<R::renamepredicateresolution>(resolution).from;
  // Null tells the caller that the resolution names no class and there is nothing to look up.
  return nullptr;
}

// --- Supports completion ---------------------------------------------------------------------------------

void addToSupportsIfNeed(eClassImplementation* implementation, const eScopeExpr* interface) {
  // The supported scopes are asked for anew at each addition, because this method itself extends
  // the supports list. Two inherited classes with the same construction interface should not enter
  // it twice, and an interface without a scope is left out.
  eScope* scope = scopeOf(interface);
  if (!scope || contains(supportedScopes(implementation), scope)) return;
  implementation->_scopeSupport()->addSupportedInterface(interface);
  // The dependency is recorded together with the new entry, at the position of the interface
  // expression, so that the implementation depends on a scope its own supports section may not
  // name.
  eTools::addScopeDependency_eScope(implementation, interface->info->_getCursor(), scope);
}

// Gives null when the inherits entry has no scope or names something other than a class, and the
// caller then adds nothing. The entry's own type arguments are handed on, since the construction
// interface of a generic class is wanted for this particular use of it.
const eScopeExpr* tryGetConstructionInterface(const eScopeExpr* inherited) {
  eScope* scope = scopeOf(inherited);
  eClassDeclaration* declaration = scope ? scope->_isClassDeclaration() : nullptr;
  if (!declaration) return nullptr;
  return static_cast<eClassDeclarationScope*>(declaration)
      ->_tryGetConstructionInterface(inherited->parameters);
}

// Returns false after reporting, which keeps the caller from adding the interface to a class that
// makes no objects. The see-also comes straight after its error and is left out when there is no
// declaration to point at.
bool checkClassDelegation(eClassImplementation* implementation, const basicTypes::cursor& at) {
  if (constructsObjects(implementation)) return true;
  messageMgr::errorAndContinue(at, message::objectclassdelegate());
  if (eClassDeclarationScope* declaration = implementationScope(implementation)->_tryGetClassDeclaration())
    messageMgr::seeAlso(declaration->_getCursor());
  return false;
}

// Works on the lists in a fixed order, inherited classes before delegations, so the construction
// interfaces come first among the added entries. In step 2 check_supportConflict runs before this,
// and so sees the supports list without these additions.
void addInheritsDelegationsToSupports(eClassImplementation* implementation) {
  eClassImplementationScope* scope = implementationScope(implementation);
  for (const eScopeExpr* inherited : scope->_getInheritedClassList())
    if (const eScopeExpr* interface = tryGetConstructionInterface(inherited))
      addToSupportsIfNeed(implementation, interface);
  for (const eDelegation* delegation : scope->_getDelegationList()) {
    // A predicate delegation names no interface, so it has nothing to add to the supports list.
    if (!is<eDelegation::interfacedelegation>(delegation)) continue;
    const auto& interface = as<eDelegation::interfacedelegation>(delegation);
    // The test is made per delegation, so a class without objects gets one error for each
    // interface it delegates, each at its own position.
    if (checkClassDelegation(implementation, interface.position))
      addToSupportsIfNeed(implementation, interface.interface);
  }
}

// --- The checks -------------------------------------------------------------------------------------------

// 1: a supports entry that names the class's construction interface again.
void check_SupportsDuplicationWithConstructionInterface(eClassImplementation* implementation) {
  // A class without a construction interface has nothing that could be repeated.
  const eScopeExpr* construction = constructionInterfaceOf(implementation);
  if (!construction) return;
  for (const eScopeExpr* supported : implementation->_scopeSupport()->_getSupportedInterfaceList()) {
    if (!isSameScope(supported, construction)) continue;
    messageMgr::warning(supported->info->_getCursor(),
                        message::alreadysupportedinspec(eTools::_scopeExpr2Message(supported)));
    // One warning per implementation is enough; later entries that repeat the interface stay
    // unreported.
    return;
  }
}

// 2: a resolution from a class that is not inherited.
void check_ResolvedClassPresentInInheritsList(eClassImplementation* implementation) {
  eClassImplementationScope* scope = implementationScope(implementation);
  const std::vector<const eScopeExpr*> inherited = scope->_getInheritedClassList();
  for (const eResolution* resolution : scope->_getResolutionList()) {
    const eScopeExpr* from = resolvedClass(resolution);
    // Resolutions that name no class have no inherits entry to match.
    if (!from) continue;
    const bool listed = std::any_of(inherited.begin(), inherited.end(),
                                    [&](const eScopeExpr* entry) { return isSameScope(entry, from); });
    if (!listed)
      messageMgr::errorAndContinue(from->info->_getCursor(),
                                   message::notinheritedclass(eTools::_scopeExpr2Message(from)));
  }
}

// 3: an interface resolution of an interface the implementation, or the class it names, does
// not support.
void check_InterfaceResolutionAll(eClassImplementation* implementation) {
  // One list serves the whole loop, as nothing here changes what the implementation supports.
  const std::vector<eScope*> supported = supportedScopes(implementation);
  for (const eResolution* resolution : implementationScope(implementation)->_getResolutionList()) {
    if (!is<eResolution::interfaceresolution>(resolution)) continue;
    const auto& interfaceResolution = as<eResolution::interfaceresolution>(resolution);
    const eScopeExpr* interface = interfaceResolution.interface;
    // An interface whose scope already carries an error is skipped, since a complaint about its
    // support could be a mere consequence of that error.
    if (isErroneous(interface)) continue;
    eScope* scope = scopeOf(interface);
    if (scope && !contains(supported, scope)) {
      messageMgr::errorAndContinue(
          interface->info->_getCursor(),
          message::notsupportedinterface(eTools::_scopeExpr2Message(interface),
                                         std::u16string(implementation->originalName())));
      // At most one error per resolution: when the implementation itself lacks the interface, the
      // named class is not asked.
      continue;
    }
    // The second half of the check. If the implementation supports i but the resolution takes i
    // from a class c that does not, the error names c instead of the implementation.
    eClassDeclaration* from = eTools::_tryScopeExpr2Class(interfaceResolution.from);
    if (from && scope && !static_cast<eClassDeclarationScope*>(from)->isSupportedInterface(scope))
      messageMgr::errorAndContinue(
          interface->info->_getCursor(),
          message::notsupportedinterface(eTools::_scopeExpr2Message(interface),
                                         eTools::_scopeExpr2Message(interfaceResolution.from)));
  }
}

// 4: supports or inherits in a class that constructs no objects; inheriting such a class.
void check_InheritsConstrObject(eClassImplementation* implementation) {
  eClassImplementationScope* scope = implementationScope(implementation);
  const std::vector<const eScopeExpr*> inherited = scope->_getInheritedClassList();
  const auto supported = scope->_scopeSupport()->_getSupportedInterfaceList();
  // Picks the one place for the error: the first inherited class, or else the first supports
  // entry. With one inherited class c and one supported interface i, the single report stands at
  // c.
  const eScopeExpr* first = !inherited.empty()   ? inherited.front()
                            : !supported.empty() ? supported.front()
                                                 : nullptr;
  eClassDeclarationScope* declaration = scope->_tryGetClassDeclaration();
  // Without a declaration nothing is known about object construction, so nothing is reported.
  if (first && declaration && !declaration->constructionExpr()) {
    messageMgr::errorAndContinue(first->info->_getCursor(),
                                 message::illegalsupportsinherits(declaration->_message()));
    messageMgr::seeAlso(declaration->_getCursor());
  }
  // Independent of the test above: an implementation that makes no objects and inherits a class
  // that makes none gets both errors at that entry.
  for (const eScopeExpr* entry : inherited) {
    eClassDeclaration* named = eTools::_tryScopeExpr2Class(entry);
    if (named && !static_cast<eClassDeclarationScope*>(named)->constructionExpr())
      messageMgr::errorAndContinue(entry->info->_getCursor(),
                                   message::classcannotbeinherited(eTools::_scopeExpr2Message(entry)));
  }
}

void check_NoPredicateForResolve_ePredicateResolution(const ePredicateResolution* resolution,
                                                      eClassImplementation* implementation,
                                                      context_t context) {
  // The context tells the lookup whether the predicate comes from a resolve or a delegate section;
  // an empty answer is the only sign of failure.
  if (installedMemberSemantics()
          .getPredicatesOrPropertiesForPredicateResolution_Implementation(implementation, resolution, context)
          .empty())
    reportNoPredicateForResolveError(implementation, resolution);
}

// 5: resolved and delegated predicates that are not found.
void check_NoPredicateForResolve(eClassImplementation* implementation) {
  eClassImplementationScope* scope = implementationScope(implementation);
  const std::vector<const eResolution*> resolutions = scope->_getResolutionList();
  // First pass: each resolved predicate must be found from the implementation, whatever class it
  // is taken from.
  for (const eResolution* resolution : resolutions)
    if (const ePredicateResolution* predicate = eTools::_tryGetPredicateResolution(resolution))
      check_NoPredicateForResolve_ePredicateResolution(predicate, implementation,
                                                       context_t::prc_predicateresolve);
  // Second pass: a predicate taken from a class must also be found in that class's construction
  // interface. One missing in both places is reported twice, first against the implementation,
  // then against the class.
  for (const eResolution* resolution : resolutions) {
    if (!is<eResolution::fromscopepredicateresolution>(resolution)) continue;
    const auto& fromScope = as<eResolution::fromscopepredicateresolution>(resolution);
    // Casting a null pointer yields null, so the test in the next statement also covers an
    // expression that names no class.
    auto* declaration = static_cast<eClassDeclarationScope*>(eTools::_tryScopeExpr2Class(fromScope.from));
    eInterfaceDefinition* construction =
        declaration ? declaration->_tryGetConstructionInterfaceDefinition() : nullptr;
    // A class without a construction interface definition offers nothing to search;
    // check_InheritsConstrObject deals with inheriting classes that construct no objects.
    if (!construction) continue;
    if (installedMemberSemantics()
            .getPredicatesOrPropertiesForPredicateResolution_Interface(construction, fromScope.predicate,
                                                                       context_t::prc_predicateresolve)
            .empty() &&
        !hasErrorFlag(declaration))
      reportNoPredicateForResolveError(declaration, fromScope.predicate);
  }
  for (const eDelegation* delegation : scope->_getDelegationList())
    if (is<eDelegation::predicatedelegation>(delegation))
      check_NoPredicateForResolve_ePredicateResolution(
          as<eDelegation::predicatedelegation>(delegation).predicate, implementation,
          context_t::prc_delegation);
}

bool isConflictPredicateResolutionProperties(const ePredicateResolutionProperties* a,
                                             const ePredicateResolutionProperties* b) {
  using P = ePredicateResolutionProperties;
  // A resolution without full properties fits whatever the other one says, so it conflicts. With
  // full properties on both sides they must agree: arity 2 against arity 3 is no conflict, while a
  // bare name against arity 2 is.
  if (!is<P::predicateresolutionproperties>(a) || !is<P::predicateresolutionproperties>(b)) return true;
  const auto& first = as<P::predicateresolutionproperties>(a);
  const auto& second = as<P::predicateresolutionproperties>(b);
  return first.ellipsis == second.ellipsis && first.arity == second.arity &&
         first.predicateOrFunction == second.predicateOrFunction;
}

bool isConflictPredicateResolutions(const ePredicateResolution* a, const ePredicateResolution* b) {
  // Names are compared by symbol, not by text, and the properties matter only when the names
  // agree.
  return a->name.symbol == b->name.symbol &&
         isConflictPredicateResolutionProperties(a->properties, b->properties);
}

// 6: a predicate both resolved and delegated.
void check_BothResolvedAndDelegatedPredicate(eClassImplementation* implementation) {
  eClassImplementationScope* scope = implementationScope(implementation);
  const std::vector<const eResolution*> resolutions = scope->_getResolutionList();
  for (const eDelegation* delegation : scope->_getDelegationList()) {
    if (!is<eDelegation::predicatedelegation>(delegation)) continue;
    const auto& delegated = as<eDelegation::predicatedelegation>(delegation);
    for (const eResolution* resolution : resolutions) {
      const ePredicateResolution* resolved = eTools::_tryGetPredicateResolution(resolution);
      // The error stands at the delegation but quotes the resolution, and there is one for each
      // matching pair.
      if (resolved && isConflictPredicateResolutions(resolved, delegated.predicate))
        messageMgr::errorAndContinue(
            delegated.position, message::duplicatedresolve(eTools::_predicateResolution2Message(resolved)));
    }
  }
}

// 7: an interface both resolved and delegated.
void check_BothResolvedAndDelegatedInterface(eClassImplementation* implementation) {
  eClassImplementationScope* scope = implementationScope(implementation);
  const std::vector<const eResolution*> resolutions = scope->_getResolutionList();
  for (const eDelegation* delegation : scope->_getDelegationList()) {
    if (!is<eDelegation::interfacedelegation>(delegation)) continue;
    const eScopeExpr* delegated = as<eDelegation::interfacedelegation>(delegation).interface;
    if (!scopeOf(delegated)) continue;
    for (const eResolution* resolution : resolutions) {
      if (!is<eResolution::interfaceresolution>(resolution)) continue;
      const eScopeExpr* resolved = as<eResolution::interfaceresolution>(resolution).interface;
      // Type arguments play no part in the match. Unlike the predicate check, the error stands at
      // the resolution and the delegation is the see-also.
      if (!isSameScope(resolved, delegated)) continue;
      messageMgr::errorAndContinue(resolved->info->_getCursor(),
                                   message::predresolveoverriden(eTools::_scopeExpr2Message(resolved)));
      messageMgr::seeAlso(delegated->info->_getCursor());
    }
  }
}

// Both delegate to the same unqualified name.
bool isSameFact(const eDelegation::interfacedelegation& a, const eDelegation::interfacedelegation& b) {
  // Null means the term has no plain name: it is either not a named term or is qualified by a
  // scope.
  const auto unqualifiedName = [](const eTerm* term) -> eSymbol {
    if (!is<eTerm::namedterm>(term)) return nullptr;
    const auto& named = as<eTerm::namedterm>(term);
    return is<eScopeExprOpt::noscope>(named.scope) ? named.selector->name.symbol : nullptr;
  };
  const eSymbol name = unqualifiedName(a.object);
  // The null test keeps two terms without a plain name from counting as equal. Such a pair is
  // taken as different, which makes check_DelegationOverride report an error instead of a warning.
  return name && name == unqualifiedName(b.object);
}

// 8: a delegated interface that the delegation of an interface supporting it already covers.
void check_DelegationOverride(eClassImplementation* implementation) {
  // Holds pointers into the delegation nodes, not copies, so the list is valid only while the tree
  // keeps those nodes.
  std::vector<const eDelegation::interfacedelegation*> delegations;
  for (const eDelegation* delegation : implementationScope(implementation)->_getDelegationList())
    if (is<eDelegation::interfacedelegation>(delegation))
      delegations.push_back(&as<eDelegation::interfacedelegation>(delegation));
  for (const eDelegation::interfacedelegation* covering : delegations) {
    eScope* interface = scopeOf(covering->interface);
    if (!interface) continue;
    // Say interface a supports b and both are delegated. With a and b both delegated to f, the
    // entry for b is merely redundant and gets a warning; with a to f and b to g the two disagree
    // and b gets an error. Either way the see-also points at the delegation of a.
    installedMemberSemantics().getSupportedScopeAll_nd(interface, [&](eScope* supported) {
      for (const eDelegation::interfacedelegation* covered : delegations) {
        if (scopeOf(covered->interface) != supported) continue;
        const message::message text =
            message::predresolveoverriden(eTools::_scopeExpr2Message(covered->interface));
        if (isSameFact(*covering, *covered))
          messageMgr::warning(covered->position, text);
        else
          messageMgr::errorAndContinue(covered->position, text);
        messageMgr::seeAlso(covering->position);
      }
      return true;
    });
  }
}

} // namespace

// Takes no run flag, unlike check_supportConflict: step 2 calls it in both runs, and it visits
// whatever implementations the unit gives.
void addInheritsDelegationsToSupports_eCompilationUnit(eCompilationUnit* unit) {
  for (eClassImplementation* implementation : classImplementations(unit))
    addInheritsDelegationsToSupports(implementation);
}

// The order of the calls fixes the order of the messages for one implementation. Each check reads
// its own lists and hands nothing to the next, so a finding in one does not hold back the others.
void check_SupportAndInheritsAndResolves(eClassImplementation* implementation) {
  check_SupportsDuplicationWithConstructionInterface(implementation);
  check_ResolvedClassPresentInInheritsList(implementation);
  check_InterfaceResolutionAll(implementation);
  check_InheritsConstrObject(implementation);
  check_NoPredicateForResolve(implementation);
  check_BothResolvedAndDelegatedPredicate(implementation);
  check_BothResolvedAndDelegatedInterface(implementation);
  check_DelegationOverride(implementation);
}

// The scope is the place that was searched, an implementation or the class a predicate is taken
// from, and appears only in the text; the position is that of the resolution.
void reportNoPredicateForResolveError(eScope* scope, const ePredicateResolution* resolution) {
  messageMgr::errorAndContinue(eTools::_getCursor_ePredicateResolution(resolution),
                               message::nopredicateorpropertyforresolveorpredicatesfrom(
                                   eTools::_predicateResolution2Message(resolution), scope->_message()));
}

} // namespace cvx::compiler::scopeQualifiers
