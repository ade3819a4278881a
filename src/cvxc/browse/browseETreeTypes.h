// Semantic-tree types in their browse form, and the scopes a member's type mentions added to the
// dependencies of the scope that declares the member.
#pragma once

#include "cvxc/browseInfoSerialize/browseRecord/fileInfoTypes.h"
#include "cvxc/eTree/eTree.h"

#include <optional>
#include <string>
#include <vector>

namespace cvx::compiler::browse::browseETree {

// None when the type (or any part of it) has no browse form: arrow, integral, float, compound and
// built-in types, and types nested deeper than the files allow.
std::optional<browseInfoSerialize::typeExpression>
_eTypeExpression_2_brwTypeExpression(const eTree::eTypeExpression* type);
// A named type alone (no application); none without a declaration.
std::optional<browseInfoSerialize::typeExpression>
_eTypeExpression_2_brwTypeExpression_eTypeName(const eTree::eTypeName* name);
// The domain as a type name: its own scope's text and arity, its declared name and arity.
browseInfoSerialize::typeExpression _domainInfo2fisTypeName(const eTree::eDomainInfo& domain);
// The texts of a domain's own type variables: named ones that are not the scope's parameters.
std::vector<std::u16string> _get_fisTypeParameters(eTree::eList<eTree::eTypeVariable> variables);

// Adds to `scope`'s dependencies the scopes that declare the types `type` names.
void addScopeDependency_eTypeExpression(eTree::eScope* scope, const eTree::eTypeExpression* type);

} // namespace cvx::compiler::browse::browseETree
