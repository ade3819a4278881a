// The scope-level steps of the scope linker: implementations to their class declarations (with the
// parameter lists compared), class declarations to their construction interfaces, opens (a
// namespace first, then a class or an interface), supports, inherits, delegations,
// predicates-from, resolutions and the classes of the #export and #externally directives. Each
// step makes the scope whose references it links the current scope.
#include "cvxc/Semantics/conflictChecker.h"
#include "cvxc/Semantics/memberSemantics.h"
#include "cvxc/Semantics/scopeLinker.h"
#include "cvxc/Semantics/semanticChecks.h"
#include "cvxc/Semantics/unitScopes.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eScopeTools.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTreeMake.h"

namespace cvx::compiler::scopeLinker {

using namespace eTree;

namespace {

// The cast is not checked at run time; it relies on every class implementation object being an
// eClassImplementationScope.
eClassImplementationScope* implementationScope(eClassImplementation* implementation) {
  return static_cast<eClassImplementationScope*>(implementation);
}

// A type parameter pair agrees when both are named and have the same name.
void check_sameParameter(const eTypeVariable* declared, const eTypeVariable* implemented) {
  // Two parameters that are not names count as different even when they look alike, since a name
  // is needed on both sides.
  if (is<eTypeVariable::name>(declared) && is<eTypeVariable::name>(implemented) &&
      as<eTypeVariable::name>(declared).variable.symbol ==
          as<eTypeVariable::name>(implemented).variable.symbol)
    return;
  messageMgr::errorAndContinue(eTools::_getCursor_eTypeVariable(implemented),
                               message::parameterdiffersfromoneindeclaration(
                                   eTypeTools::_format(mkTypeExpression::typevariable(implemented)),
                                   eTypeTools::_format(mkTypeExpression::typevariable(declared))));
  messageMgr::seeAlso(eTools::_getCursor_eTypeVariable(declared));
}

void warnRefersToItself(const eScopeExpr* expr) {
  messageMgr::warning(expr->info->_getCursor(), message::scoperefstoitself(eTools::_scopeExpr2Message(expr)));
}

// --- Opens ---------------------------------------------------------------------------------------------

// The namespace path an open names: rooted, followed by the open's own name.
namespacePath scopeExpr2Namespace(const eScopeExpr* expr) {
  // An open of c with the namespace path a, b gives root, a, b, c. A path that already starts at
  // the root gets no second one, so both ways of writing it give the same sequence.
  std::vector<const eNamespaceName*> path;
  if (!eTools::startsFromRootNamespaceName(expr->namespacePath))
    path.push_back(eTools::_mk_RootNamespaceName(expr->info->_getCursor()));
  for (const eNamespaceName* name : expr->namespacePath) path.push_back(name);
  path.push_back(mk_eNamespaceName(expr->info->_getCursor(), expr->name));
  return mkList<eNamespaceName>(std::span<const eNamespaceName* const>(path));
}

// Looks for an exact match, where isNamespacePresent accepts a prefix. The result is the declared
// path itself, not the one built from the open.
std::optional<namespacePath> tryGetNamespace(const eScopeExpr* expr, eCompilationUnit* unit) {
  const namespacePath path = scopeExpr2Namespace(expr);
  std::optional<namespacePath> found;
  unit->_getNamespace_nd([&](namespacePath declared) {
    // In these walks over the unit, true asks for the next item and false ends the walk.
    if (!isEqualNamespacePath(path, declared)) return true;
    found = declared;
    return false;
  });
  return found;
}

// A namespace path is present when it is a declared namespace or a prefix of one.
bool isNamespacePresent(const namespacePath& path, eCompilationUnit* unit) {
  bool present = false;
  unit->_getNamespace_nd([&](namespacePath declared) {
    present = conflictChecker::_isNamespacePrefix(path, declared).has_value();
    return !present;
  });
  return present;
}

void checkNamespaceContext(eScope* scope, eCompilationUnit* unit) {
  eScopeSupport* support = scope->_scopeSupport();
  for (const namespacePath& path : support->_getNamespaceContext()) {
    // The empty path has to be dropped before path[0] is read for the position of the message. The
    // root path needs no declaration and passes as well.
    if (path.empty() || isRootNamespacePath(path) || isNamespacePresent(path, unit)) continue;
    messageMgr::errorAndContinue(path[0]->position,
                                 message::scopenotfound(u"namespace", eTools::_namespace2Message(path)));
  }
}

// First pass: an open that names no class or interface but a namespace becomes an opened namespace.
void onlyLinkNamespace(phase4Context& context, const eScopeExpr* expr, eScope* scope) {
  // Type arguments are linked in this pass for every open, whatever it turns out to name; the
  // second pass does not link them.
  link_eScopeExpr_ArgList(context, expr, true);
  semanticChecks::checkTypeVariables_eTypeExpression_list(scope, expr->parameters);
  if (expr->info->_tryGetScope()) return;
  std::vector<namespacePath> namespaces;
  for (const namespacePath& path : scope->_scopeSupport()->_getNamespaceContext()) namespaces.push_back(path);
  // A class or interface wins over a namespace of the same name, and the open stays in the list
  // for the second pass.
  if (context.unit->existsClassOrInterface(expr, namespaces)) return;
  const std::optional<namespacePath> path = tryGetNamespace(expr, context.unit);
  // Finding nothing is not reported yet. The second pass does that, so an unknown open gets a
  // single message.
  if (!path) return;
  // A namespace takes no type arguments (c219); it is opened all the same.
  if (!expr->parameters.empty())
    messageMgr::errorAndContinue(eTools::_getCursor_eScopeExpr(expr),
                                 message::expectscopearity(u"namespace", std::u16string(expr->name.text), 0));
  // The open moves from the opened scopes to the opened namespaces. Its expression gets a
  // placeholder interface, so it counts as linked and a later step that meets it does not look it
  // up again.
  scope->_scopeSupport()->removeOpenedScope(expr);
  scope->_scopeSupport()->addOpenedNamespace(*path);
  expr->info->setScope(_getVeryWellInterface(expr));
}

// Second pass: the remaining opens are classes or interfaces.
void linkOpenToClassOrInterface(phase4Context& context, const eScopeExpr* expr, eScope* scope) {
  if (expr->info->_tryGetScope()) return;
  std::vector<namespacePath> namespaces;
  for (const namespacePath& path : scope->_scopeSupport()->_getNamespaceContext()) namespaces.push_back(path);
  // The silent look-up leaves the report to this function, which can name all three kinds the open
  // might have meant.
  eScope* found = context.unit->_lookUpClassOrInterface_silent(expr, namespaces, scope->eNamespace());
  if (!found) {
    messageMgr::errorAndContinue(
        expr->info->_getCursor(),
        message::scopenotfound(u"class/interface/namespace", eTools::_scopeExpr2Message(expr)));
    return;
  }
  // The link is set before the type arguments are counted and stays when the count is wrong,
  // whereas link_eScopeExpr_toClass puts a placeholder in its place.
  expr->info->setScope(found);
  tryMandatoryScopeArgs(expr, found, true);
  // A scope that opens itself keeps the link, but no dependency on itself is recorded.
  if (found == scope)
    warnRefersToItself(expr);
  else
    eTools::addScopeDependency_eScope(scope, expr->info->_getCursor(), found);
}

void link_OpenScopeExprAll(phase4Context& context, eScope* scope) {
  checkNamespaceContext(scope, context.unit);
  // Every open goes through the namespace pass before any is looked up as a class or interface, so
  // the order in which namespaces and classes are opened does not matter to the second pass. The
  // list is asked for again there because this pass takes namespaces out of it.
  for (const eScopeExpr* expr : scope->_scopeSupport()->_getOpenedScopeList())
    onlyLinkNamespace(context, expr, scope);
  for (const eScopeExpr* expr : scope->_scopeSupport()->_getOpenedScopeList())
    linkOpenToClassOrInterface(context, expr, scope);
}

// --- Inherits, delegations, predicates-from --------------------------------------------------------------

void check_InheritsRefToItself(eClassImplementation* implementation, const eScopeExpr* expr) {
  eScope* target = expr->info->_tryGetScope();
  // A placeholder carries the error flag and its reference has been reported already, so it is
  // passed over.
  if (!target || (target->_scopeSite() && target->_scopeSite()->_scopeErrorFlag())) return;
  // The comparison goes through the class declaration, because an inherited class is linked to a
  // declaration and not to an implementation. An implementation without one has nothing to
  // compare.
  eClassDeclarationScope* declaration = implementationScope(implementation)->_tryGetClassDeclaration();
  if (!declaration || static_cast<eScope*>(declaration) != target) return;
  warnRefersToItself(expr);
  // Taking the class out of the inherited list keeps later steps that walk the list from following
  // the class into itself.
  implementationScope(implementation)->delInheritedClass(expr);
}

void link_PredicatesOrPropertiesFrom(phase4Context& context, eInterfaceDefinition* interface) {
  auto* scope = static_cast<eInterfaceDefinitionScope*>(interface);
  // The sections are gathered first and linked after the walk has ended, so no linking runs inside
  // the callback.
  std::vector<const ePredicatesOrPropertiesFrom*> sections;
  scope->_getPredicatesOrPropertiesFrom_nd([&](const ePredicatesOrPropertiesFrom* section) {
    sections.push_back(section);
    return true;
  });
  for (const ePredicatesOrPropertiesFrom* section : sections) {
    link_eScopeExpr_toInterface(context, section->scope, true);
    // The check comes after the link so that it meets a reference that has a scope, if need be a
    // placeholder.
    installedMemberSemantics().checkPredicatesOrPropertiesFrom(interface, section->scope);
  }
}

void link_eResolution(phase4Context& context, const eResolution* resolution) {
  using R = eResolution::Kind;
  // An interface resolution carries two references, the interface and the class it is taken from.
  // Two predicate kinds carry a class alone, and their predicate names are not touched here. An
  // external resolution has no scope to link, though the form with a library has a term that needs
  // linking.
  switch (static_cast<R>(resolution->kind)) {
  case R::interfaceresolution:
    link_eScopeExpr_toInterface(context, as<eResolution::interfaceresolution>(resolution).interface, true);
    link_eScopeExpr_toClass(context, as<eResolution::interfaceresolution>(resolution).from, true);
    return;
  case R::fromscopepredicateresolution:
    link_eScopeExpr_toClass(context, as<eResolution::fromscopepredicateresolution>(resolution).from, true);
    return;
  case R::renamepredicateresolution:
    link_eScopeExpr_toClass(context, as<eResolution::renamepredicateresolution>(resolution).from, true);
    return;
  case R::externalpredicateresolution:
    return;
  case R::externalfrompredicateresolution:
    link_declarationTerm(context, as<eResolution::externalfrompredicateresolution>(resolution).library);
    return;
  }
}

} // namespace

// --- Implementations and their class declarations ------------------------------------------------------

void link_ImplementationToClass(phase4Context& context) {
  const std::vector<eClassImplementation*> implementations = classImplementations(context.unit);
  for (eClassImplementation* implementation : implementations)
    link_OneImplementationToClass(context, implementation);
}

void link_OneImplementationToClass(phase4Context& context, eClassImplementation* implementation) {
  eClassImplementationScope* scope = implementationScope(implementation);
  // An implementation that already has its declaration is left alone, so a repeated call does not
  // compare its parameters again.
  if (scope->_tryGetClassDeclaration()) return;
  // The look-up gets an empty namespace context and the implementation's own namespace, so it
  // needs no current scope and can run before the opens are linked. It is silent because the
  // message wanted is the one about a missing declaration.
  eClassDeclaration* declaration =
      context.unit->_lookUpClass_silent(scope->support()._getScopeExpr(), {}, scope->eNamespace());
  if (!declaration) {
    messageMgr::errorAndContinue(scope->_getCursor(), message::missingclassdeclaration(scope->_message()));
    return;
  }
  // The link is made before the parameter lists are compared: a mismatch is reported, but later
  // steps still reach the declaration.
  scope->setClassDeclaration(static_cast<eClassDeclarationScope*>(declaration));
  check_sameParameterList(declaration, implementation);
}

void check_sameParameterList(eClassDeclaration* declaration, eClassImplementation* implementation) {
  const eList<eTypeVariable> declared = declaration->parameterList();
  const eList<eTypeVariable> implemented = implementation->parameterList();
  if (declared.size() != implemented.size()) {
    messageMgr::errorAndContinue(implementation->_getCursor(),
                                 message::parametercountdiffersfromoneindeclaration(
                                     implementation->_message(), declaration->_message()));
    messageMgr::seeAlso(declaration->_getCursor());
  }
  // The parameters that both lists have are compared even when the counts differ. With A, B, C
  // declared and A, X implemented, there is one message for the count and one for X against B; C
  // has no partner and is passed over.
  for (std::uint32_t i = 0; i < declared.size() && i < implemented.size(); ++i)
    check_sameParameter(declared[i], implemented[i]);
}

// --- Construction interfaces -----------------------------------------------------------------------------

void link_ConstructionInterfaceAll(phase4Context& context) {
  const std::vector<eClassDeclaration*> declarations = newClassDeclarations(context.unit);
  for (eClassDeclaration* declaration : declarations) {
    auto* scope = static_cast<eClassDeclarationScope*>(declaration);
    const eScopeExpr* construction = scope->constructionExpr();
    if (!construction) continue;
    semanticChecks::checkTypeVariables_eTypeExpression_list(declaration, construction->parameters);
    if (!construction->info->_tryGetScope()) {
      // Names are looked up from the current scope, so the declaration must be current while its
      // construction interface is linked. The guard ends with this block, and the steps below get
      // the declaration as an argument.
      currentScopeGuard current(context, declaration);
      link_eScopeExpr_toInterface(context, construction, true);
    }
    installedMemberSemantics().checkMonitorIfAny(declaration);
    eScope* interface = construction->info->_getScope();
    eInterfaceDefinition* definition = interface->_isInterfaceDefinition();
    // Linking gives an interface or a placeholder interface, so any other scope here was set by an
    // earlier step. That is an internal error, not a fault in the program being compiled.
    if (!definition) messageMgr::internalError(construction->info->_getCursor(), u"Is not an interface");
    // An interface with its error flag set, such as the placeholder, is left out, so an unresolved
    // name does not lead to further messages about conflicts.
    if (!(interface->_scopeSite() && interface->_scopeSite()->_scopeErrorFlag()))
      conflictChecker::checkClassAndInterfaceConflicts(declaration, definition, context.unit);
  }
}

// --- Opens, supports, inherits, predicates-from -------------------------------------------------------

void link_eScope_OpensAndSupports(phase4Context& context, eScope* scope) {
  // Opens come first because they can add namespaces to the scope, and the look-up of supported
  // interfaces reads the namespace context of the current scope. The caller must therefore have
  // made this same scope current.
  link_OpenScopeExprAll(context, scope);
  for (const eScopeExpr* supported : scope->_scopeSupport()->_getSupportedInterfaceList()) {
    link_eScopeExpr_toInterface(context, supported, true);
    // The type arguments are linked by the call above, so their variables are checked after it.
    semanticChecks::checkTypeVariables_eTypeExpression_list(scope, supported->parameters);
    installedMemberSemantics().checkMonitorInterfaceSupportIfAny(scope, supported);
  }
}

void link_InheritsAndDelegations(phase4Context& context, eClassImplementation* implementation) {
  eClassImplementationScope* scope = implementationScope(implementation);
  for (const eScopeExpr* inherited : scope->_getInheritedClassList()) {
    link_eScopeExpr_toClass(context, inherited, true);
    // This needs the link just made. A class that inherits itself leaves the list here, but its
    // expression still goes through the two checks below.
    check_InheritsRefToItself(implementation, inherited);
    semanticChecks::checkTypeVariables_eTypeExpression_list(implementation, inherited->parameters);
    installedMemberSemantics().checkInheritFromMonitorIfAny(inherited);
  }
  // A predicate delegation has no interface to link. The object delegated to is linked for both
  // kinds in link_ResolutionDelegationsAndExportExternally.
  for (const eDelegation* delegation : scope->_getDelegationList())
    if (is<eDelegation::interfacedelegation>(delegation))
      link_eScopeExpr_toInterface(context, as<eDelegation::interfacedelegation>(delegation).interface, true);
}

void link_OpensSupportsInheritsPredicatesfrom(phase4Context& context, bool implementationsRun) {
  const std::vector<eClassImplementation*> implementations = classImplementations(context.unit);
  // In the implementations run each implementation is finished in one go, and the unit's new
  // scopes and interfaces are not visited.
  if (implementationsRun) {
    for (eClassImplementation* implementation : implementations) {
      currentScopeGuard current(context, implementation);
      link_eScope_OpensAndSupports(context, implementation);
      link_InheritsAndDelegations(context, implementation);
    }
    return;
  }
  std::vector<eScope*> scopes;
  context.unit->_getScopeNew_nd([&](eScope* scope) {
    scopes.push_back(scope);
    return true;
  });
  // The declarations run goes in rounds over the unit: opens and supports of the new scopes, then
  // inherits and delegations, then predicates-from. Inherited classes are thus looked up after the
  // opens of every new scope have been linked.
  for (eScope* scope : scopes) {
    currentScopeGuard current(context, scope);
    link_eScope_OpensAndSupports(context, scope);
  }
  for (eClassImplementation* implementation : implementations) {
    currentScopeGuard current(context, implementation);
    link_InheritsAndDelegations(context, implementation);
  }
  std::vector<eInterfaceDefinition*> interfaces;
  context.unit->_getInterfaceDefinitionNew_nd([&](eInterfaceDefinition* interface) {
    interfaces.push_back(interface);
    return true;
  });
  for (eInterfaceDefinition* interface : interfaces) {
    currentScopeGuard current(context, interface);
    link_PredicatesOrPropertiesFrom(context, interface);
  }
}

// --- Resolutions, delegations and directives ---------------------------------------------------------

void link_ResolutionDelegationsAndExportExternally(phase4Context& context, bool implementationsRun) {
  const std::vector<eClassImplementation*> implementations = classImplementations(context.unit);
  for (eClassImplementation* implementation : implementations) {
    currentScopeGuard current(context, implementation);
    for (const eResolution* resolution : implementationScope(implementation)->_getResolutionList())
      link_eResolution(context, resolution);
    // The object delegated to is linked here once; the forwarding clauses take what it found.
    for (const eDelegation* delegation : implementationScope(implementation)->_getDelegationList())
      link_declarationTerm(context, is<eDelegation::interfacedelegation>(delegation)
                                        ? as<eDelegation::interfacedelegation>(delegation).object
                                        : as<eDelegation::predicatedelegation>(delegation).object);
  }
  // The directives belong to the unit and not to an implementation, so they are left to the
  // declarations run.
  if (implementationsRun) return;
  std::vector<const eScopeExpr*> classes;
  context.unit->_getExportClasses_nd([&](const eScopeExpr* expr) {
    classes.push_back(expr);
    return true;
  });
  std::vector<const eTerm*> components;
  context.unit->_getExternallyClasses_nd([&](const eCompilationUnit::externalScope& external) {
    classes.push_back(external.scope);
    // The component is optional, and an external class without one adds no term to link.
    if (external.from) components.push_back(external.from);
    return true;
  });
  // The guard above ended with its loop, so no implementation is current here. If the caller has
  // no current scope either, namespaceContext supplies the root namespace alone and the names are
  // read from there. Exported and external classes share one list because they are linked alike.
  for (const eScopeExpr* expr : classes) link_eScopeExpr_toClass(context, expr, true);
  for (const eTerm* component : components) link_declarationTerm(context, component);
}

} // namespace cvx::compiler::scopeLinker
