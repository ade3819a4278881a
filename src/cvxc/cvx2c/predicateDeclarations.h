// The predicates of a scope in its header: a member function declaration where C++ can call the
// predicate directly, a numbered placeholder otherwise, nothing for class information,
// constructors and generic predicates.
#pragma once

#include "cvxc/cvx2c/scopeGenerator.h"
#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::cvx2c {

// Writes the declaration of one predicate (or nothing) at the current indentation; a predicate
// without a predicate type gets warning c998.
void writePredicate(scopeGenerator& gen, eTree::ePredicateInfo& predicate);

// Whether every type in the type has a C++ form. The domains a walk finds to have one are
// recorded in `domains`, and later walks do not go through them again.
bool hasCppForm(const eTree::eTypeExpression* type, domainFacts& domains);
// Whether the type is generic: a named type variable, directly, under a formal name or as an
// argument of a generic application.
bool isGenericType(const eTree::eTypeExpression* type);

} // namespace cvx::compiler::cvx2c
