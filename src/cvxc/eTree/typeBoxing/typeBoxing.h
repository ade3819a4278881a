// The boxing of type expressions: the uniform (boxed) representation of types that generic code
// and type substitutions use, the tree's own form of a type where any type may stand. Type
// variables are boxed; arguments of generic types and of predicates of the language's own calling
// convention are boxed; other types keep their form. Phase 5 (BoxDeclaration) boxes the
// declarations of a unit with it.
#pragma once

#include "cvxc/eTree/eTree.h"

#include <vector>

namespace cvx::compiler::typeBoxing {

// Boxing with the flag false.
const eTree::eTypeExpression* _boxTypeExpression(const eTree::eTypeExpression* type);
// Boxing under the flag (true: the type stands where the uniform representation is needed).
const eTree::eTypeExpression* _boxType(const eTree::eTypeExpression* type, bool flag);
// Boxing under the flag that also collects the type's variables into `collected` (see
// collectTypeVariables).
const eTree::eTypeExpression* _boxType(const eTree::eTypeExpression* type, bool flag,
                                       std::vector<const eTree::eTypeVariable*>& collected);
// Puts each type variable of the type in front of `collected` when first met (left to right,
// depth first, synonyms unfolded): the list ends in reverse order of first occurrence. Scope
// parameters are left out; anonymous variables are collected at every occurrence.
void collectTypeVariables(const eTree::eTypeExpression* type,
                          std::vector<const eTree::eTypeVariable*>& collected);

// A scope expression with its type arguments boxed (flag true, as an object type's arguments); a
// list of them, order kept.
const eTree::eScopeExpr* _boxScopeExpr(const eTree::eScopeExpr* scope);
eTree::eList<eTree::eScopeExpr> _boxScopeExpr_list(eTree::eList<eTree::eScopeExpr> scopes);

} // namespace cvx::compiler::typeBoxing
