// Duplicates inside one scope, checked once the scope's member types are linked: predicates and
// constructors of one name and arity whose declarations cannot be told apart, and facts of a class
// implementation of one name and arity whose argument types cannot be told apart. The members
// are sorted by name and arity, so only the members of one name and arity are compared; the later
// member of a conflicting pair is reported (c240) with a "See also" at the earlier one.
#pragma once

#include "cvxc/eTree/eCompilationUnit.h"

namespace cvx::compiler::conflictChecker {

// Every scope of the run but the compiler's embedded ones.
void checkLocalPredicatesAndFactsConflicts(eTree::eCompilationUnit* unit, bool implementationsRun);
// The two facts' argument types cannot be told apart; a fact without an arrow type never conflicts.
bool isFactConflicts_SameNameArity(const eTree::eMemberDeclaration* a, const eTree::eMemberDeclaration* b);

} // namespace cvx::compiler::conflictChecker
