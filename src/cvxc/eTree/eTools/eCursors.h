// Source positions of semantic-tree nodes: which information object or cursor field answers for
// each kind of node. A node without a position gives the predefined cursor; only an empty flow
// list is an internal error (the tree never holds one).
#pragma once

#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler::eTree::eTools {

// The information object of a type expression: formal names look through, names, applications,
// variables, arrows, integral and float types give theirs, a compound type its first member's;
// nullptr for no type, meta-variables, built-in, box, type-library and object types (an object
// type's position is its scope's, see _getCursor_eTypeExpression).
eBaseInfo* _tryGetBaseInfo_eTypeExpression(const eTypeExpression* type);
// The first clause of a family; nullptr for an empty family.
const eClause* _tryGetFirstClauseFromFamily(eClauseFamily family);
eScopeInfo* _getScopeInfo(const eScopeExpr* scope);

cursor _getCursor_eLocation(const eLocation* location);
cursor _getCursor_eTypeVariable(const eTypeVariable* variable);
cursor _getCursor_eMemberDeclaration(const eMemberDeclaration* member);
cursor _getCursor_ePredicateResolution(const ePredicateResolution* resolution);
// An interface resolution: its first scope expression; the others: their predicate resolution.
cursor _getCursor_eResolution(const eResolution* resolution);
// An interface delegation: its scope expression; a predicate delegation: its own cursor field.
cursor _getCursor_eDelegation(const eDelegation* delegation);
cursor _getCursor_eNamespace(eList<eNamespaceName> path);
cursor _getCursor_eScopeExpr(const eScopeExpr* scope);
cursor _getCursor_eClauseFamily(eClauseFamily family);
cursor _getCursor_eBindingState(const eBindingState* state);
cursor _getCursor_eFlowPattern(const eFlowPattern* pattern);
// From the first flow's start to the last flow's end.
cursor _getCursor_eFlowList(eList<eFlow> flows);
cursor _getCursor_eFlow(const eFlow* flow);

} // namespace cvx::compiler::eTree::eTools
