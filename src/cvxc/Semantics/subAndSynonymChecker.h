// Classifies each domain declaration once as a synonym (stored with its type unfolded), a
// sub-domain (a parameterless domain of a numeric, built-in or sub-domain type) or a unique domain
// (functors, or a basic built-in domain). The domains a type names are resolved first, depth
// first on an explicit stack; a domain reached again while it is being resolved is c211.
#pragma once

#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::subAndSynonymChecker {

// Resolves a domain declaration; any other member is left alone.
void resolveSubAndSynonyms(const eTree::eMemberDeclaration* member);
// The type with every synonym it names replaced by what the synonym stands for.
const eTree::eTypeExpression* _unfoldSynonymType(const eTree::eTypeExpression* type);

} // namespace cvx::compiler::subAndSynonymChecker
