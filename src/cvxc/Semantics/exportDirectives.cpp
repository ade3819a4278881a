// The #export and #externally directives of a unit, applied once in the declarations run: a class
// may not be both exported and external (c321), nor construct objects (c320); exported classes are
// marked exported, plain external ones imported; a class external from a component gets a class
// implementation of its own whose every predicate is resolved externally from that component,
// unless the unit implements the class itself (c322).
#include "cvxc/Semantics/semanticsAnalysis.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/calculate/calculateServices.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eSharedReports.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTreeMake.h"

#include <vector>

namespace cvx::compiler::semanticsAnalysis {

using namespace eTree;

namespace {

// The class a directive names; none for a placeholder (an unknown class, already reported).
eClassDeclarationScope* linkedClass(const eScopeExpr* expr) {
  eScope* scope = expr->info->_tryGetScope();
  eClassDeclaration* declaration = scope ? scope->_isClassDeclaration() : nullptr;
  auto* found = declaration ? static_cast<eClassDeclarationScope*>(declaration) : nullptr;
  return found && !found->errorFlag() ? found : nullptr;
}

void checkClassesForBothExportedAndExternal(const std::vector<const eScopeExpr*>& exported,
                                            const std::vector<eCompilationUnit::externalScope>& external) {
  for (const eScopeExpr* exportExpr : exported)
    for (const eCompilationUnit::externalScope& record : external)
      if (exportExpr->name.symbol == record.scope->name.symbol &&
          isEqualNamespacePath(exportExpr->namespacePath, record.scope->namespacePath)) {
        messageMgr::errorAndContinue(
            eTools::_getCursor_eScopeExpr(record.scope),
            message::classisbothexportedandexternal(std::u16string(exportExpr->name.text)));
        messageMgr::seeAlso(eTools::_getCursor_eScopeExpr(exportExpr));
      }
}

void checkNotObject(eClassDeclarationScope* declaration, const eScopeExpr* expr) {
  if (!declaration->is_objectProvider()) return;
  messageMgr::errorAndContinue(eTools::_getCursor_eScopeExpr(expr),
                               message::objectclasscannotbeexported(declaration->_message()));
  messageMgr::seeAlso(declaration->_getCursor());
}

const ePredicateResolution* mkPredicateResolution(const basicTypes::cursor& at,
                                                  const ePredicateInfo& predicate, const eName& name) {
  const eTypeExpression* type = predicate._getType();
  const eTypeExpression* returns = eTools::_getReturnType_arrowType(type);
  const eEllipsisType* ellipsis = eTools::_getEllipsisType_arrowType(type);
  return mk_ePredicateResolution(
      eBaseInfo::_new(at), eName{name.symbol, currentRegion().copyText(predicate.originalName())},
      mkPredicateResolutionProperties::predicateresolutionproperties(
          is<eTypeExpression::notypeexpression>(returns) ? basicTypes::predicateOrFunction::predicatekind
                                                         : basicTypes::predicateOrFunction::functionkind,
          static_cast<std::uint32_t>(predicate.getArity()),
          is<eEllipsisType::ellipsis>(ellipsis) ? eEllipsis::ellipsis : eEllipsis::noellipsis));
}

// A new implementation of the class, in the file's region, resolving every predicate externally
// from the component.
void addExternallyFromImplementation(eClassDeclarationScope* declaration, const eScopeExpr* expr,
                                     const eTerm* component, eCompilationUnit* unit) {
  const std::u16string componentName = calculate::services().getFromComponentName(component);
  const basicTypes::cursor at = expr->info->_getCursor();
  regionGuard inFile(fileRegion());
  const eScopeExpr* own = mk_eScopeExpr(eScopeInfo::_new(at), expr->namespacePath, expr->name, {});
  eClassImplementationScope* implementation = eClassImplementationScope::_new(own, at);
  implementation->setClassDeclaration(declaration);
  unit->addClassImplementation(implementation);
  const eText runName = runRegion().copyText(componentName);
  // The resolutions carry the name as a string: a constant is read (and a fault reported) once,
  // not again for each predicate the resolutions resolve.
  const eTerm* library = is<eTerm::constant>(component)
                             ? component
                             : mkTerm::constant(eTermInfo::_new(eTools::_getCursor_eTerm(component)),
                                                mkLiteral::string(fileRegion().copyText(componentName)));
  declaration->support()._getMemberDeclaration_nd([&](const eMemberDeclaration* member) {
    if (!is<eMemberDeclaration::predicate>(member)) return true;
    auto* predicate = dynamic_cast<ePredicateInfo*>(member->info);
    if (!predicate) return true;
    predicate->fromComponentNameOpt(runName);
    implementation->addResolution(mkResolution::externalfrompredicateresolution(
        mkPredicateResolution(at, *predicate, member->name->name), library));
    return true;
  });
}

void processDirectiveExternallySubject(eClassDeclarationScope* declaration,
                                       const eCompilationUnit::externalScope& record,
                                       eCompilationUnit* unit) {
  if (!record.from) {
    declaration->exportImportFlag(eClassDeclarationScope::exportImport::importedclass);
    return;
  }
  if (eClassImplementation* implementation = unit->_isClassImplementation_maybeDelayed(declaration)) {
    messageMgr::errorAndContinue(
        eTools::_getCursor_eScopeExpr(record.scope),
        message::externallyfromclasshasimplementation(eTools::_scopeExpr2Message(record.scope)));
    messageMgr::seeAlso(declaration->_getCursor());
    messageMgr::seeAlso(implementation->_getCursor());
    return;
  }
  addExternallyFromImplementation(declaration, record.scope, record.from, unit);
}

} // namespace

void processExportAndExternallyDirectives(eCompilationUnit* unit) {
  std::vector<const eScopeExpr*> exported;
  unit->_getExportClasses_nd([&](const eScopeExpr* expr) {
    exported.push_back(expr);
    return true;
  });
  std::vector<eCompilationUnit::externalScope> external;
  unit->_getExternallyClasses_nd([&](const eCompilationUnit::externalScope& record) {
    external.push_back(record);
    return true;
  });
  checkClassesForBothExportedAndExternal(exported, external);
  for (const eScopeExpr* expr : exported)
    if (eClassDeclarationScope* declaration = linkedClass(expr)) {
      checkNotObject(declaration, expr);
      declaration->exportImportFlag(eClassDeclarationScope::exportImport::exportedclass);
    }
  for (const eCompilationUnit::externalScope& record : external)
    if (eClassDeclarationScope* declaration = linkedClass(record.scope)) {
      checkNotObject(declaration, record.scope);
      // A class named with type arguments is generic, so it constructs objects (c320 above).
      if (record.scope->parameters.empty()) processDirectiveExternallySubject(declaration, record, unit);
    }
}

} // namespace cvx::compiler::semanticsAnalysis
