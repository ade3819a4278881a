// The type-library arguments that the call of an inherited generic class's constructor passes
// after the object: one term per type argument of the class, in order.
#pragma once

#include "cvxc/eTree/eTree.h"

#include <optional>
#include <vector>

namespace cvx::compiler::preGenerationCheck {

// The arguments for the type arguments of an inherited class named at `at`; nothing (after a
// report) when they cannot be built.
std::optional<std::vector<const eTree::eTerm*>>
typeLibraryArguments(const cursor& at, eTree::eList<eTree::eTypeExpression> arguments);

} // namespace cvx::compiler::preGenerationCheck
