// The members of a scope inside its header, and the classes they mention, which the header
// predeclares.
#pragma once

#include "cvxc/cvx2c/scopeGenerator.h"
#include "cvxc/cvx2c/scopeHeader.h"

#include <vector>

namespace cvx::compiler::cvx2c {

// The classes and interfaces that the types of the scope's predicates, constructors, functors and
// domains mention, other than the scope itself, in order of first mention (within a predicate
// type the result before the arguments), each once.
std::vector<scopeName> gatherPredeclarations(eTree::eScope& scope, predeclarationTables& tables);
// Writes the constants, the domains and the predicates of the scope at the current indentation;
// every predicate is followed by a line of indentation only, also one that gets no declaration.
void writeScopeBody(scopeGenerator& gen);

} // namespace cvx::compiler::cvx2c
