// Clause linking: every clause family of a class implementation meets the member declaration it
// implements. The first declaration found takes the family itself; each further one takes a deep
// copy appended to the implementation's families. Families without a declaration, and families
// their declaration forbids, are reported. Runs once per unit, in the implementations run only.
#pragma once

#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::clausesSemantics {

// Every class implementation of the unit that has a class declaration; the others are passed
// over (their clauses stay unlinked, nothing is reported).
void link_Clauses(eTree::eCompilationUnit& unit);
void link_Clauses_eClassImplementation(eTree::eClassImplementation* implementation);

// The declarations a family implements, copies of one predicate through "predicates from" or
// "properties from" kept once (the first), order unchanged.
eTree::declSubstList cutOffPredicatesFrom(const eTree::declSubstList& declarations);

} // namespace cvx::compiler::clausesSemantics
