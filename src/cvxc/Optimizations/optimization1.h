// Term optimisation over the clauses of a compilation unit: superfluous variables and binds are
// removed from every single-clause family, and removed binds of the programmer's variables are
// reported (c651). Runs only while term optimisation is on.
#pragma once

#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::eTree {
class eCompilationUnit;
}

namespace cvx::compiler::optimization1 {

// Rewrites the body of every single-clause family of the unit; does nothing while term
// optimisation is off.
void optimize(eTree::eCompilationUnit* unit);

// The clause with its body optimised; the information, name, head and result are kept.
const eTree::eClause* _rewriter(const eTree::eClause* clause);

} // namespace cvx::compiler::optimization1
