/*
 * Turns the class declarations and then the interfaces of one compilation unit into C++ header
 * files. doCvx2c makes one generator for the unit, so its scopes share a text buffer, the
 * predeclaration tables and the saver. For each scope, generateScope collects the head, lets the
 * header writer call back for the body, works out a file name and hands the text to the saver.
 * Built-in, global and predefined object scopes are passed over.
 */
#include "cvxc/cvx2c/cvx2c.h"

#include "cvxc/Support/compilerOptions/compilerOptions.h"
#include "cvxc/cvx2c/headerNames.h"
#include "cvxc/cvx2c/headerSave.h"
#include "cvxc/cvx2c/scopeBody.h"
#include "cvxc/cvx2c/scopeHeader.h"
#include "cvxc/cvx2c/scopeNameOf.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"

namespace cvx::compiler::cvx2c {
namespace {

using eTree::eScope;
using builtIn = eTree::builtIn::embeddedScopesBuilder;

bool isBuiltInOrGlobalClass(eScope* scope) {
  return builtIn::isBuiltInClassDeclaration(scope) || builtIn::isGlobalClassDeclaration(scope) ||
         builtIn::isPredefinedObjectInterface(scope);
}

scopeHead headOf(eScope& scope, predeclarationTables& tables) {
  scopeHead head;
  head.scope = scopeNameOf(scope);
  for (const eTree::eTypeVariable* parameter : scope.parameterList())
    head.typeParameters.push_back(
        eTree::is<eTree::eTypeVariable::name>(parameter)
            ? std::u16string(eTree::as<eTree::eTypeVariable::name>(parameter).variable.text)
            : u"??");
  if (eTree::eScopeSupport* support = scope._scopeSupport())
    support->_getSupportedInterface_nd([&](const eTree::eScopeExpr* interface) {
      head.supportedInterfaces.push_back(scopeNameOf(interface, true));
      return true;
    });
  // When the cast gives null, constructionInterface keeps its initial value.
  if (auto* declaration = dynamic_cast<eTree::eClassDeclarationScope*>(scope._isClassDeclaration()))
    if (const eTree::eScopeExpr* construction = declaration->constructionExpr())
      head.constructionInterface = scopeNameOf(construction, true);
  head.predeclarations = gatherPredeclarations(scope, tables);
  return head;
}

void generateScope(eScope& scope, const compilerOptions& options, unitGenerator& unit) {
  if (isBuiltInOrGlobalClass(&scope)) return;
  headerText& out = unit.text;
  // The buffer still holds the previous scope's header, which would otherwise end up in this file
  // too.
  out.clear();
  scopeGenerator gen(scope, out, unit);
  // headOf has finished before the header writer starts; the body goes into the same buffer from
  // inside that writer.
  writeScopeHeader(out, headOf(scope, unit.predeclarations), [&](headerText&) { writeScopeBody(gen); });
  basicTypes::cursor position = scope._getCursor();
  // A cursor without a file gives an empty source name.
  std::u16string sourceName = position.file ? position.file->_getFileName() : std::u16string();
  std::u16string fileName =
      headerFileName(options._getCvx2cDirectory(), sourceName, namespaceLevels(scope.eNamespace()),
                     scope.originalName(), scope.isInterface());
  unit.saver.save(fileName, out.text(), position);
}

} // namespace

void doCvx2c(eTree::eCompilationUnit& unit, const compilerOptions& options) {
  if (!options.isCvx2c()) return;
  unitGenerator generator;
  unit._getClassDeclaration_nd([&](eTree::eClassDeclaration* scope) {
    generateScope(*scope, options, generator);
    return true;
  });
  unit._getInterfaceDefinition_nd([&](eTree::eInterfaceDefinition* scope) {
    generateScope(*scope, options, generator);
    return true;
  });
}

} // namespace cvx::compiler::cvx2c
