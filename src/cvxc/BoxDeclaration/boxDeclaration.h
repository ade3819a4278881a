// The boxing of single type expressions: the uniform (boxed) representation that generic code
// and type substitutions use. Type variables are boxed; arguments of generic types and of
// predicates of the language's own calling convention are boxed; other types keep their form.
#pragma once

#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::boxDeclaration {

// Boxing with the flag false.
const eTree::eTypeExpression* _boxTypeExpression(const eTree::eTypeExpression* type);
// Boxing under the flag (true: the type stands where the uniform representation is needed).
const eTree::eTypeExpression* _boxType(const eTree::eTypeExpression* type, bool flag);

} // namespace cvx::compiler::boxDeclaration
