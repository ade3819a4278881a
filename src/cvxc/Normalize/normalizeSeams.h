// What phase 8 needs of the pass built apart from it: the expression reducer that checks
// declarations and reduces each normalised clause.
#pragma once

#include "cvxc/eTree/eTree.h"

namespace cvx::compiler {

using namespace eTree;

namespace expressionsReductionSeam {
// Checks every declaration of the scopes of the run.
void reduceDeclarationAll(eCompilationUnit& unit, bool implementationsRun);
// The clause reduced; a clause in error comes back unchanged.
const eClause* _reduceClause(const eClause* clause, eClassImplementation* implementation);
} // namespace expressionsReductionSeam

} // namespace cvx::compiler
