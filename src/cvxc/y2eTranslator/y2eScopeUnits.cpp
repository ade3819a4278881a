// Scope units: an interface, a class declaration or a class implementation is made, filled from
// its body (qualifier sections first, then the declaration sections; in an implementation then
// the unnamed fact domains and the clauses), checked for name clashes and only then added to the
// unit, with its attributes and the scopes a conditional branch's condition used. Declarations
// are built in the run region, implementations (and the declarations of a main source file that
// includes nothing) in the file region, the clauses of an implementation in a clauses region of its
// own (eClauseRegions.h). An implementation's clause pass gives back the syntax tree behind it where
// the driver asks for that.
#include "cvxc/Semantics/conflictChecker.h"
#include "cvxc/Support/message/message.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/eClauseRegions.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/y2eTranslator/y2eTranslator.h"
#include "cvxc/y2eTranslator/y2eTranslatorParts.h"
#include "cvxc/yTree/yTools.h"

namespace cvx::compiler::y2eTranslator {

namespace {

using eTree::builtIn::embeddedScopesBuilder;

void checkInterfaceName(const eTree::eScopeExpr* declared) {
  if (declared->parameters.empty() && embeddedScopesBuilder::isBuiltinDomainName(declared->name.symbol))
    messageMgr::errorAndContinue(declared->info->_getCursor(), message::interfacenameequalstobuiltindomain(
                                                                   std::u16string(declared->name.text)));
}

void fill_Interface(eScope* scope, yList<yScopeBodyItem> body) {
  translateScopeQualifierSectionAll(body, scope);
  translateScopeDeclarations(body, scope);
}

void fill_Implement(eClassImplementation* implementation, yList<yScopeBodyItem> body,
                    clauseTreeRelease& release) {
  eScope* scope = implementation;
  translateScopeQualifierSectionAll(body, scope);
  translateScopeDeclarations(body, scope);
  createUnnamedFactDomains(scope);
  eTree::regionGuard inClausesRegion(eTree::makeClausesRegion(implementation));
  translateScopeClauses(body, implementation, release);
}

eScope* addInterface(eCompilationUnit* unit, const yUnit::scope& unitScope, bool monitor, const cursor& end) {
  const eTree::eScopeExpr* declared = _mk_ScopeNameDeclaration(unitScope.name);
  checkInterfaceName(declared);
  eTree::eInterfaceDefinitionScope* interface =
      monitor ? eTree::eInterfaceDefinitionScope::_new_monitor(declared, end)
              : eTree::eInterfaceDefinitionScope::_new(declared, end);
  fill_Interface(interface, unitScope.body);
  if (!conflictChecker::checkInterfaceUnitNamesConflict(interface, unit)) return nullptr;
  unit->addInterfaceDefinition(interface);
  return interface;
}

eScope* addClass(eCompilationUnit* unit, const yUnit::scope& unitScope, bool monitor, const cursor& end) {
  const eTree::eScopeExpr* declared = _mk_ScopeNameDeclaration(unitScope.name);
  const eTree::eScopeExprOpt* construction = _translateConstructionInterface(unitScope.constructionType);
  eTree::eClassDeclarationScope* declaration =
      monitor ? eTree::eClassDeclarationScope::_new_monitor(declared, construction, end)
              : eTree::eClassDeclarationScope::_new(declared, construction, end);
  fill_Interface(declaration, unitScope.body);
  if (!conflictChecker::checkClassUnitNamesConflict(declaration, unit)) return nullptr;
  unit->addClassDeclaration(declaration);
  return declaration;
}

eScope* addImplementation(eCompilationUnit* unit, const yUnit::scope& unitScope, const cursor& end) {
  eTree::eClassImplementationScope* implementation =
      eTree::eClassImplementationScope::_new(_mk_ScopeNameDeclaration(unitScope.name), end);
  clauseTreeRelease release(unitScope);
  fill_Implement(implementation, unitScope.body, release);
  if (!conflictChecker::checkImplementUnitNamesConflict(implementation, unit)) return nullptr;
  unit->addClassImplementation(implementation);
  return implementation;
}

// Implementations, and the declarations of a main source file that includes nothing, end with
// the file; other declarations may be taken over by later files of the run.
eTree::eRegion& regionOf(const yScopeKind* kind) {
  const bool endsWithFile = kind->kind == yScopeKind::Kind::implementkind || state().declarationsEndWithFile;
  return endsWithFile ? eTree::fileRegion() : eTree::runRegion();
}

} // namespace

const eTree::eScopeExpr* _mk_ScopeNameDeclaration(const yScopeExpr* name) {
  return eTree::mk_eScopeExpr(eTree::eScopeInfo::_new(name->name->cursor), state().currentnamespace_fv,
                              eTree::eName{name->name->symbol, name->name->text},
                              _translateTypeExpression_list(name->arguments));
}

eScope* _add_scope(eCompilationUnit* unit, const yUnit::scope& scope) {
  const cursor end = yTools::_getCursor_yScopeKind(scope.closingKind);
  switch (scope.openingKind->kind) {
  case yScopeKind::Kind::interfacekind:
    return addInterface(unit, scope, as<yScopeKind::interfacekind>(scope.openingKind).monitor, end);
  case yScopeKind::Kind::classkind:
    return addClass(unit, scope, as<yScopeKind::classkind>(scope.openingKind).monitor, end);
  case yScopeKind::Kind::implementkind:
    return addImplementation(unit, scope, end);
  }
  return nullptr;
}

void addScope(eCompilationUnit* unit, const yUnit::scope& scope, const scopeDependencyList& dependencies) {
  eTree::regionGuard inScopeRegion(regionOf(scope.openingKind));
  eScope* added = _add_scope(unit, scope);
  if (!added) return;
  const std::vector<attribute*> attributes =
      y2e_attributesAll_withCheck(scope.attributes, attribute::attributeContext::actx_scopedeclaration, 1);
  for (attribute* each : attributes) each->initialSemanticScope(added);
  eTree::eScopeSupport& support = y2eTranslator::supportOf(added);
  support.attributelist(toAttributeList(attributes));
  for (const auto& [scopeUsed, at] : dependencies) support.addDependencyFromScope(scopeUsed, at);
}

void y2e_AddScopeBody(eScope* scope, yList<yScopeBodyItem> items) {
  if (eClassImplementation* implementation = scope->_isClassImplementation()) {
    eTree::regionGuard inFile(eTree::fileRegion());
    clauseTreeRelease none; // a stored block's items: what is around them is not known here
    fill_Implement(implementation, items, none);
    return;
  }
  if (scope->_isClassDeclaration() || scope->_isInterfaceDefinition()) {
    eTree::regionGuard inScopeRegion(scope->outlivesSourceFile() ? eTree::runRegion() : eTree::fileRegion());
    fill_Interface(scope, items);
  }
}

} // namespace cvx::compiler::y2eTranslator
