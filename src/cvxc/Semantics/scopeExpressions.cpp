// Linking scope expressions: a reference is looked up by name, namespace path and context from the
// current scope; when found, its type-argument count is checked (c219) and the current scope's
// dependency recorded; when not, the unit's look-up has reported c218 and the reference is linked
// to a placeholder of the kind asked, made in the region of the reference.
#include "cvxc/Semantics/scopeLinker.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eScopeTools.h"
#include "cvxc/eTree/eTreeMake.h"

namespace cvx::compiler::scopeLinker {

using namespace eTree;

namespace {

// Placeholders live where the reference lives: the file region for references inside class
// implementations, the run region otherwise.
eRegion& regionOf(const void* node) {
  return isInFileRegion(node) ? fileRegion() : runRegion();
}

const eScopeExpr* placeholderExpr(const eScopeExpr* expr) {
  return mk_eScopeExpr(eScopeInfo::_new(expr->info->_getCursor()), expr->namespacePath, expr->name, {});
}

template <class Found> void linkTo(phase4Context& context, const eScopeExpr* expr, Found* found) {
  expr->info->setScope(found);
  addCurrentScopeDependency_Scope(context, found, expr->info->_getCursor());
}

} // namespace

const std::vector<namespacePath>& namespaceContext(const phase4Context& context) {
  // One list refilled by every call: qualifiers are linked use by use, and a list made per use
  // allocated each time.
  static std::vector<namespacePath> paths;
  paths.clear();
  if (!context.currentScope) {
    paths.push_back(
        mkList<eNamespaceName>({eTools::_mk_RootNamespaceName(basicTypes::_createPredefinedCursor())}));
    return paths;
  }
  if (eScopeSupport* support = context.currentScope->_scopeSupport())
    paths.assign(support->_getNamespaceContext().begin(), support->_getNamespaceContext().end());
  return paths;
}

namespacePath currentNamespace(const phase4Context& context) {
  return context.currentScope ? context.currentScope->eNamespace() : namespacePath{};
}

void addCurrentScopeDependency_Scope(const phase4Context& context, eScope* scope,
                                     const basicTypes::cursor& at) {
  if (context.currentScope) eTools::addScopeDependency_eScope(context.currentScope, at, scope);
}

bool tryMandatoryScopeArgs(const eScopeExpr* expr, eScope* scope, bool mandatoryArguments) {
  const std::uint32_t written = expr->parameters.size();
  if (written == scope->arity() || (!mandatoryArguments && written == 0)) return true;
  const std::u16string kind = scope->_scopeSite() ? scope->_scopeSite()->kindString() : u"scope";
  messageMgr::errorAndContinue(eTools::_getCursor_eScopeExpr(expr),
                               message::expectscopearity(kind, std::u16string(scope->originalName()),
                                                         static_cast<std::int32_t>(scope->arity())));
  messageMgr::seeAlso(scope->_getCursor());
  return false;
}

eInterfaceDefinition* _getVeryWellInterface(const eScopeExpr* expr) {
  regionGuard in(regionOf(expr));
  auto* placeholder = eInterfaceDefinitionScope::_new(placeholderExpr(expr), expr->info->_getCursor());
  placeholder->errorFlag(true);
  return placeholder;
}

eClassDeclaration* _getVeryWellClass(const eScopeExpr* expr) {
  regionGuard in(regionOf(expr));
  const eScopeExprOpt* construction =
      mkScopeExprOpt::scope(builtIn::embeddedScopesBuilder::_getObjectInterface()->support()._getScopeExpr());
  auto* placeholder =
      eClassDeclarationScope::_new(placeholderExpr(expr), construction, expr->info->_getCursor());
  placeholder->errorFlag(true);
  return placeholder;
}

void link_eScopeExpr_ArgList(phase4Context& context, const eScopeExpr* expr, bool mandatoryArguments) {
  for (const eTypeExpression* argument : expr->parameters)
    link_eTypeExpression(context, argument, mandatoryArguments, {});
}

void link_eScopeExpr_toClass(phase4Context& context, const eScopeExpr* expr, bool mandatoryArguments) {
  link_eScopeExpr_ArgList(context, expr, mandatoryArguments);
  if (expr->info->_tryGetScope()) return;
  eClassDeclaration* found =
      context.unit->_lookUpClass(expr, namespaceContext(context), currentNamespace(context));
  if (found && tryMandatoryScopeArgs(expr, found, true)) {
    linkTo(context, expr, found);
    return;
  }
  expr->info->setScope(_getVeryWellClass(expr));
}

void link_eScopeExpr_toInterface(phase4Context& context, const eScopeExpr* expr, bool mandatoryArguments) {
  link_eScopeExpr_ArgList(context, expr, mandatoryArguments);
  if (expr->info->_tryGetScope()) return;
  eInterfaceDefinition* found =
      context.unit->_lookUpInterface(expr, namespaceContext(context), currentNamespace(context));
  if (found && tryMandatoryScopeArgs(expr, found, true)) {
    linkTo(context, expr, found);
    return;
  }
  expr->info->setScope(_getVeryWellInterface(expr));
}

void link_eScopeExpr_toClassOrInterface(phase4Context& context, const eScopeExpr* expr,
                                        const basicTypes::cursor* dependencyAt, bool mandatoryArguments) {
  if (expr->info->_tryGetScope()) return;
  link_eScopeExpr_ArgList(context, expr, mandatoryArguments);
  eScope* found =
      context.unit->_lookUpClassOrInterface(expr, namespaceContext(context), currentNamespace(context));
  if (!found || !tryMandatoryScopeArgs(expr, found, mandatoryArguments)) return;
  expr->info->setScope(found);
  if (dependencyAt) addCurrentScopeDependency_Scope(context, found, *dependencyAt);
}

} // namespace cvx::compiler::scopeLinker
