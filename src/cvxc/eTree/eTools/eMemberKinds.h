// Member kinds and the tests built on them, the argument flows of a flow pattern, what a scope
// expression denotes and when scope expressions, scopes and namespace paths are the same, and
// whether a term names or applies a functor.
#pragma once

#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/eTools/eTools.h"

#include <optional>

namespace cvx::compiler::eTree::eTools {

// The pattern's flows; one input per argument type for all-input; none for any-flow.
std::optional<eList<eFlow>> _tryGetFlow_list(eList<eTypeExpression> argumentTypes,
                                             const eFlowPattern* pattern);
eList<eFlow> _getFlow_list(eList<eTypeExpression> argumentTypes, const eFlowPattern* pattern);

eMemberKind _getMemberKind(const eMemberDeclaration* member);
bool is_ClassMember(const eMemberDeclaration* member);
bool is_Predicate(const eMemberDeclaration* member);
bool is_Constructor(const eMemberDeclaration* member);
bool is_PredicateOrConstructor(const eMemberDeclaration* member);
// A class predicate marked as a wrap constructor.
bool is_WrapConstructor(const eMemberDeclaration* member);
bool is_SamePredicateByInfo(const ePredicateInfo* a, const ePredicateInfo* b);

eScope* _getScopeFromScopeExpr(const eScopeExpr* scope);
eScope* _tryGetScopeFromScopeExpr(const eScopeExpr* scope);
eInterfaceDefinition* _tryScopeExpr2Interface(const eScopeExpr* scope);
eClassDeclaration* _tryScopeExpr2Class(const eScopeExpr* scope);
eInterfaceDefinition* _scopeExpr2Interface(const eScopeExpr* scope);
eClassDeclaration* _scopeExpr2Class(const eScopeExpr* scope);
// An object type of the denoted scope over the expression's type arguments.
const eTypeExpression* _scopeExpr2ObjectType(const eScopeExpr* scope);
// Resolved to the same scope object; an unresolved expression is never equal.
bool isEqual_eScopeExpr_byInfo(const eScopeExpr* a, const eScopeExpr* b);
bool isEqual_byInfo_eScopeExpr_eScope(const eScopeExpr* expression, const eScope* scope);
bool isMemberOf_eScopeExpr_list(const eScopeExpr* expression, eList<eScopeExpr> list);
bool isMemberOf_eScope_eScopeExpr_list(const eScope* scope, eList<eScopeExpr> list);
// Equal name by name, where the empty path and the root path "\" count as equal.
bool isEqual_eNamespace_inScopeExpr(eList<eNamespaceName> a, eList<eNamespaceName> b);
// The expression names the scope: same name, as many type arguments as its arity, same path.
bool isEqual_byNameAndArity_eScopeExpr_eScope(const eScopeExpr* expression, eScope* scope);
bool isRootNamespace(eList<eNamespaceName> path);
// Same name and the same namespace path (no empty-equals-root rule).
bool isHomonymousScopes(eScope* a, eScope* b);
// An application of a name that denotes a functor.
bool isFunctorApplication(const eTerm* term);

} // namespace cvx::compiler::eTree::eTools
