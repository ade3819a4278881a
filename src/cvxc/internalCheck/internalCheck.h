// The internal consistency check of the normalised tree, run while the diagnostic log is on:
// one clause per family, variables with their shared information, named terms with their
// members, well-formed recorded types, predicate literals and conversion targets that code
// generation can use. Every finding is an internal error whose text carries the term and the
// clause family around it. The check only reads the tree: it creates no type variables.
#pragma once

#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::internalCheck {

// Checks every clause family of the unit's class implementations; the first finding is reported
// as an internal error (which does not return).
void check(eTree::eCompilationUnit* unit, bool implementationsRun);

// The check of one clause family, for tests and for the developer's self-check.
void check_clauseFamily(eTree::eClauseFamily family);

// Runs `check` when the environment variable CVXC_SELFCHECK is 1: the developer's switch that
// checks the tree after the late phases independent of the diagnostic log.
void selfCheckIfRequested(eTree::eCompilationUnit* unit);
// Whether that switch is set.
bool selfCheckRequested();

} // namespace cvx::compiler::internalCheck
