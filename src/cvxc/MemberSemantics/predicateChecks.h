// Checks of predicates: each declaration on its own (link names, ellipses and the declarations
// of the API convention: c311, c261, c262, c230), and, per class implementation, that every
// predicate and constructor it must provide is provided by its clauses, a resolution, a
// delegation or an inherited class (c263, c270, c275, c230, c292, c293, c305, c276).
#pragma once

#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::predicateChecks {

void check_PredicateDeclaration(const eTree::eMemberDeclaration* member);
void check_PredicateClausesAndPropertyImplementationsAll(eTree::eClassImplementation* implementation);

} // namespace cvx::compiler::predicateChecks
