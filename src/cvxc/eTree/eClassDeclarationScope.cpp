// Class declarations: the construction interface and what it answers for the class (supported
// interfaces, monitor kind, members reached through it), and the object class's symbols.
#include "cvxc/eTree/Scope/scopeException.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"
#include "cvxcgen/backend/generation.h"

namespace cvx::compiler::eTree {

// Answers questions about a class by way of the construction interface its declaration may name.
// The methods that need that interface start, directly or through one another, from
// constructionExpr, and those that need more than its written form resolve it to a scope that may
// be null, so "none written" and "written but unresolved" are different states. The _tryGet
// methods report a missing answer as null or an empty optional, and their _get partners turn it
// into an internal error. Look-ups add the interface's members to the class's own under a type
// substitution. The object-file symbols are kept once made, until finish_compile1Source forgets
// them.
eClassDeclarationScope::eClassDeclarationScope(const eScopeExpr* scope,
                                               const eScopeExprOpt* constructionInterface,
                                               const cursor& endCursor, bool monitor)
    : eScopeBase(scope, endCursor, monitor), constructionInterface_(constructionInterface) {
  // Only a construction interface of the class's own name adds members to the class's own; the
  // name it is written with (the name it is resolved by) tells without following the reference.
  const eScopeExpr* construction = constructionExpr();
  // Class c constructing c passes false, since its own search must go on into the interface; class
  // c constructing d, or nothing, passes true. The test must agree with the name check in
  // _lookUpDS_inScopeOnly_nd.
  support().ownSearchIsCommon(!construction || construction->name.symbol != name());
}

eClassDeclarationScope* eClassDeclarationScope::_new(const eScopeExpr* scope,
                                                     const eScopeExprOpt* constructionInterface,
                                                     const cursor& endCursor) {
  return currentRegion().make<eClassDeclarationScope>(scope, constructionInterface, endCursor, false);
}

eClassDeclarationScope* eClassDeclarationScope::_new_monitor(const eScopeExpr* scope,
                                                             const eScopeExprOpt* constructionInterface,
                                                             const cursor& endCursor) {
  return currentRegion().make<eClassDeclarationScope>(scope, constructionInterface, endCursor, true);
}

// Null stands both for no option at all and for an option that holds no scope, so callers need a
// single test. A result that isn't null still says nothing about whether the name resolves.
const eScopeExpr* eClassDeclarationScope::constructionExpr() const {
  if (!constructionInterface_ || !is<eScopeExprOpt::scope>(constructionInterface_)) return nullptr;
  return as<eScopeExprOpt::scope>(constructionInterface_).expr;
}

// Null has several causes: no interface written, a name that resolves to no scope, or a scope that
// is not an interface definition. A caller that must tell the first apart has to ask
// constructionExpr as well.
eInterfaceDefinition* eClassDeclarationScope::_tryGetConstructionInterfaceDefinition() const {
  const eScopeExpr* e = constructionExpr();
  eScope* scope = e ? e->info->_tryGetScope() : nullptr;
  return scope ? scope->_isInterfaceDefinition() : nullptr;
}

// The parameters are taken as the declaration writes them, with no substitution;
// _tryGetConstructionType puts the actual arguments in afterwards.
const eTypeExpression* eClassDeclarationScope::_tryGetFormalConstructionType() const {
  const eScopeExpr* e = constructionExpr();
  eScope* scope = e ? e->info->_tryGetScope() : nullptr;
  return scope ? mkTypeExpression::objecttype(scope, e->parameters) : nullptr;
}

const eTypeExpression* eClassDeclarationScope::_tryGetConstructionType(eList<eTypeExpression> arguments) {
  const eTypeExpression* formal = _tryGetFormalConstructionType();
  if (!formal) return nullptr;
  // For a class c{A} that constructs i{A}, the argument list [integer] turns the formal type i{A}
  // into i{integer}.
  return support()._getTypeSubstitution(arguments)->_substitute(formal);
}

const eScopeExpr* eClassDeclarationScope::_tryGetConstructionInterface(eList<eTypeExpression> arguments) {
  const eScopeExpr* construction = constructionExpr();
  // A class with its scope error flag set gets null here even if it names an interface, so
  // _getConstructionInterface raises for it. The interface need not resolve: its info, namespace
  // path and name are carried over, and just the parameters are substituted.
  if (!construction || _scopeErrorFlag()) return nullptr;
  typeSubstitution* substitution = support()._getTypeSubstitution(arguments);
  return mk_eScopeExpr(construction->info, construction->namespacePath, construction->name,
                       substitution->_substitute_list(construction->parameters));
}

namespace {
// Shared by the _get methods, which rely on it not returning: their last path has no return
// statement of its own.
[[noreturn]] void noConstructionInterface() {
  raiseScopeInternalError(eClassDeclarationScope::classNameText, u"mustGetConstruction",
                          u"No Construction Interface");
}
} // namespace

const eTypeExpression* eClassDeclarationScope::_getFormalConstructionType() const {
  if (const eTypeExpression* type = _tryGetFormalConstructionType()) return type;
  noConstructionInterface();
}

const eTypeExpression* eClassDeclarationScope::_getConstructionType(eList<eTypeExpression> arguments) {
  if (const eTypeExpression* type = _tryGetConstructionType(arguments)) return type;
  noConstructionInterface();
}

const eScopeExpr* eClassDeclarationScope::_getConstructionInterface(eList<eTypeExpression> arguments) {
  if (const eScopeExpr* e = _tryGetConstructionInterface(arguments)) return e;
  noConstructionInterface();
}

const classKind* eClassDeclarationScope::_tryGetClassKind() const {
  // This test has to come first. A null definition alone could also mean an interface that was
  // written but did not resolve, and that case must answer null below rather than pass for a
  // module class.
  if (!constructionExpr()) return mkClassKind::moduleclass();
  eInterfaceDefinition* construction = _tryGetConstructionInterfaceDefinition();
  return construction ? mkClassKind::objectclass(construction) : nullptr;
}

const classKind* eClassDeclarationScope::_getClassKind() const {
  if (const classKind* kind = _tryGetClassKind()) return kind;
  noConstructionInterface();
}

std::optional<eMemberKind> eClassDeclarationScope::_tryGetMonitorKind() const {
  // The class's own monitor flag wins over that of its interface, so a monitor class that
  // constructs a monitor interface answers classmember. An interface that does not resolve counts
  // as no monitor.
  if (isMonitor()) return eMemberKind::classmember;
  eInterfaceDefinition* construction = _tryGetConstructionInterfaceDefinition();
  if (construction && construction->isMonitor()) return eMemberKind::objectmember;
  return std::nullopt;
}

void eClassDeclarationScope::finish_compile1Source() {
  support().finish_compile1Source();
  // Once forgotten, these symbols are made anew from their names at the next _gen_ request instead
  // of being handed out from before this point.
  mainVTable_.forget();
  initObjectPredicate_.forget();
  internalFinalizer_.forget();
}

bool eClassDeclarationScope::isSupportedInterface(eScope* interface) {
  eInterfaceDefinition* construction = _tryGetConstructionInterfaceDefinition();
  if (!construction) return false;
  // The construction interface itself counts as supported. It is compared by name and namespace,
  // not by address, so two scope objects for one interface still match.
  if (construction->name() == interface->name() &&
      isEqualNamespacePath(construction->eNamespace(), interface->eNamespace()))
    return true;
  eScopeSupport* support = construction->_scopeSupport();
  return support && support->isSupportedInterface(interface);
}

cgen::TReferedEntity* eClassDeclarationScope::_gen_GetMainVTableReferedEntity() {
  return mainVTable_.get([this] { return cgen::GEN_CreateNamedReferedEntity(mainVTableName()); });
}

cgen::TReferedEntity* eClassDeclarationScope::_gen_GetInitObjectPredicateReferedEntity() {
  return initObjectPredicate_.get([this] { return cgen::GEN_CreateNamedReferedEntity(initObjectName()); });
}

cgen::TReferedEntity* eClassDeclarationScope::_gen_GetInternalFinalizerReferedEntity() {
  return internalFinalizer_.get(
      [this] { return cgen::GEN_CreateNamedReferedEntity(internalFinalizerName()); });
}

// --- Look-up through the construction interface ------------------------------------------------------

declSubstList eClassDeclarationScope::_lookUpDS_internal(typeSubstitution* t, const lookUpIdent& i) {
  const eScopeExpr* e = constructionExpr();
  eScope* scope = e ? e->info->_tryGetScope() : nullptr;
  if (!scope || !scope->_scopeSupport()) return {};
  // A scope that isn't null implies that e isn't null either, so e->parameters can be read here.
  // With t mapping A to integer, class c{A} constructing i{A} searches i with its parameter bound
  // to integer.
  typeSubstitution* composed = scope->_scopeSupport()->_composeTypeSubstitution(e->parameters, t);
  return scope->_scopeSupport()->_lookUpDS_inscope_and_supports(composed, i);
}

declSubstList eClassDeclarationScope::_lookUpDS_qualified_internal(typeSubstitution* t,
                                                                   const lookUpIdent& i) {
  // The class's own matches are collected first and remain the whole answer when the interface
  // does not resolve.
  declSubstList own = support()._lookUpDS_inScopeOnly(t, i);
  const eScopeExpr* e = constructionExpr();
  eScope* scope = e ? e->info->_tryGetScope() : nullptr;
  if (!scope || !scope->_scopeSite()) return own;
  return scopeSupport::_unionDS(own, scope->_scopeSite()->_lookUpDS_qualified_internal(t, i));
}

bool eClassDeclarationScope::_lookUpDS_inScopeOnly_nd(typeSubstitution* t, const lookUpIdent& i,
                                                      eYield<const declSubstEntry&> yield) {
  // False means the receiver wants no more entries. It has to be handed up unchanged, or an outer
  // search would go on yielding.
  if (!support()._lookUpDS_inScopeOnly_nd_base(t, i, yield)) return false;
  const eScopeExpr* e = constructionExpr();
  // Comparing the written name first avoids resolving an interface that cannot match.
  if (!e || e->name.symbol != name()) return true;
  const scopeSupport::scopeAndSubst found = scopeSupport::_tryGetScopeAndComposeSubst(e, t);
  // The resolved scope is checked again with its namespace: an interface c from another namespace
  // does not add its members to this class's own.
  if (!found.scope || found.scope->name() != name() ||
      !isEqualNamespacePath(found.scope->eNamespace(), eNamespace()))
    return true;
  return found.scope->_scopeSite()->_lookUpDS_inScopeOnly_nd(found.substitution, i, yield);
}

bool eClassDeclarationScope::_lookUpDS_inscope_and_supports_nd(typeSubstitution* t, const lookUpIdent& i,
                                                               eYield<const declSubstEntry&> yield) {
  if (!support()._lookUpDS_inScopeOnly_nd_base(t, i, yield)) return false;
  const eScopeExpr* e = constructionExpr();
  if (!e) return true;
  const scopeSupport::scopeAndSubst found = scopeSupport::_tryGetScopeAndComposeSubst(e, t);
  if (!found.scope) return true;
  // Unlike the scope-only search, this one enters the construction interface whatever its name,
  // and goes on to what that interface supports.
  return found.scope->_scopeSite()->_lookUpDS_inscope_and_supports_nd(found.substitution, i, yield);
}

void eClassDeclarationScope::_getSupportedInterfaceScope_nd(eYield<eScope*> yield) {
  eInterfaceDefinition* construction = _tryGetConstructionInterfaceDefinition();
  if (construction && construction->_scopeSite())
    construction->_scopeSite()->_getSupportedInterfaceScope_nd(yield);
}

void eClassDeclarationScope::_getImmediateSupportedFormalType_nd(eYield<const eTypeExpression*> yield) {
  // There is at most one type to yield, so the receiver's wish to stop needs no check.
  if (const eTypeExpression* type = _tryGetFormalConstructionType()) yield(type);
}

} // namespace cvx::compiler::eTree
