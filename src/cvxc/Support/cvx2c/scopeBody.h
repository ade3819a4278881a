// The members of a scope inside its header: constants, domains and predicates.
#pragma once

#include "cvxc/Support/cvx2c/headerText.h"

namespace cvx::compiler::eTree {
class eScope;
}

namespace cvx::compiler::cvx2c {

// Whether the members of the scope can be written into its header.
bool canWriteScopeBody(eTree::eScope& scope);
// Writes the members of the scope at the current indentation.
void writeScopeBody(eTree::eScope& scope, headerText& out);

} // namespace cvx::compiler::cvx2c
