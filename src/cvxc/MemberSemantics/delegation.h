// Delegation: the interface predicates a class implementation hands to an object held in a fact.
// A predicate delegation (name, optionally kind, arity and ellipsis; no arity means any) is
// preferred to an interface delegation. The generated clause forwards the call:
//   p(X@1, X@2) :- f:p(X@1, X@2).    (a function returns the call: p(X@1) = f:p(X@1).)
#pragma once

#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/eTree.h"

#include <optional>

namespace cvx::compiler::delegation {

struct delegateFact {
  const eTree::eTerm* fact;
  eTree::cursor position;
};

// The delegation of the implementation that covers the member of the interface.
std::optional<delegateFact> tryGetDelegateFact(eTree::eClassImplementation* implementation,
                                               eTree::eScope* interface,
                                               const eTree::eMemberDeclaration* member);
// The forwarding clause of a delegated predicate, linked to it.
const eTree::eClause* _createDelegateClause(const delegateFact& delegate,
                                            const eTree::eMemberDeclaration* member,
                                            typeSubstitution* substitution);

} // namespace cvx::compiler::delegation
