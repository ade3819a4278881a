// The reducer's declaration pass, run once per phase-8 run before any clause is normalised: a
// property that no fact variable implements gets the predicate declaration through which it is
// read and assigned, so that the clauses of the run (the property's own clauses, the access
// clauses of a delegation and every use) meet that predicate.
#include "cvxc/Normalize/normalizeSeams.h"
#include "cvxc/Semantics/unitScopes.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/eCompilationUnit.h"

namespace cvx::compiler::expressionsReductionSeam {

namespace {

void reduceDeclaration_withCheck(const eMemberDeclaration* declaration) {
  if (!is<eMemberDeclaration::property>(declaration)) return;
  auto* property = static_cast<ePropertyInfo*>(declaration->info);
  if (property->errorFlag()) return;
  property->createPredicateDeclaration_IfNeed(declaration->name,
                                              as<eMemberDeclaration::property>(declaration).memberKind);
}

} // namespace

void reduceDeclarationAll(eCompilationUnit& unit, bool implementationsRun) {
  for (eScope* scope : passScopes(&unit, implementationsRun)) {
    eScopeSupport* support = scope->_scopeSupport();
    if (!support || eTree::builtIn::embeddedScopesBuilder::isEmbeddedScope(scope)) continue;
    // The declarations are taken first: a property's predicate joins the scope's table.
    std::vector<const eMemberDeclaration*> declarations;
    support->_getMemberDeclaration_nd([&](const eMemberDeclaration* declaration) {
      declarations.push_back(declaration);
      return true;
    });
    for (const eMemberDeclaration* declaration : declarations) reduceDeclaration_withCheck(declaration);
  }
}

} // namespace cvx::compiler::expressionsReductionSeam
