// Last-call marking: every call of a member in a last position of a clause body is marked as a
// final call (no backtrack point made earlier in the body can still exist there) or as a tail
// call. A shared term reached from last positions that disagree gets a copy for the other case.
// Runs only while final-call optimisation is on.
#pragma once

#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::eTree {
class eCompilationUnit;
}

namespace cvx::compiler::tailCallAnalysis {

// Marks the last calls of every clause of the unit; does nothing while final-call optimisation
// is off.
void tailCallAnalyze(eTree::eCompilationUnit* unit);

// The clause with its last calls marked: the same clause object unless a shared term had to be
// copied for one of its last positions.
const eTree::eClause* _tca_clause(const eTree::eClause* clause);

} // namespace cvx::compiler::tailCallAnalysis
