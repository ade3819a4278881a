// Named terms and predicate values: the value of a term that names a predicate, a functor, a
// domain or a constant.
#pragma once

#include "cvxc/eTree/eTree.h"
#include "cvxcgen/backend/viCode.h"

namespace cvx::compiler::Generation {
class schemaParameter;
}

namespace cvx::compiler::Generation::namedTermCodeSchemas {

// A named term's value on the stack top.
void code_NamedTerm(const eTree::eTerm* term, schemaParameter& parameter);
// The address of a read-only predicate value {entry, 0} of a class predicate of the compiled
// convention.
void code_RavaveClassPredicateValue(cgen::TReferedEntity* entry);
// The bare entry address of a predicate of a foreign convention.
void code_DirectPredicateAddress(cgen::TReferedEntity* entry);

} // namespace cvx::compiler::Generation::namedTermCodeSchemas
