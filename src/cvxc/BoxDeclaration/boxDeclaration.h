// Phase 5: the declarations of a unit boxed (eTree/typeBoxing/typeBoxing.h gives the boxed form of
// a type).
#pragma once

#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::boxDeclaration {

// Phase 5: the scopes of the run (the new scopes in the declarations run, the implementations in
// the implementations run) get their scope lists and member types boxed in place.
void boxDeclaration(eTree::eCompilationUnit& unit, bool implementationsRun);
// One scope: its opened and supported scopes and its kind's scope lists boxed, order kept, then
// every member's type; predicates record their type variables.
void boxScope(eTree::eScope* scope);

} // namespace cvx::compiler::boxDeclaration
