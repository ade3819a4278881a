// The remaining small tools: conjunctions split into their parts, the root namespace name, scope
// dependencies, fact-operation and argument tests, the constant that names a fact database, the
// interface domain a scope stands for, and name texts.
#pragma once

#include "cvxc/eTree/eTools/eTools.h"

#include <string_view>
#include <vector>

namespace cvx::compiler::eTree::eTools {

// The conjuncts of the term, left to right (references followed), followed by the rest.
eList<eTerm> _splitAndTerm(const eTerm* term, eList<eTerm> rest);
// The namespace name "\" at the position.
const eNamespaceName* _mk_RootNamespaceName(const cursor& position);
bool startsFromRootNamespaceName(eList<eNamespaceName> path);
bool isAssertionFactOperation(eFactOperationKind kind);
void addScopeDependency_eScope(eScope* scope, const cursor& position, eScope* dependsOn);
// On the member's own scope; for a member of the global class of an object type, on that
// object type's scope.
void addScopeDependency_eMemberDeclaration(eScope* scope, const eMemberDeclaration* member);
// Every term is an anonymous variable (the empty list passes).
bool isAllAnonymousArguments(eList<eTerm> terms);
bool isTestAbsent_factOperation(const eTerm* term);
// A used, internal constant `name` = the named fact database's domain, of type _builtIn::factdb,
// given to the scope.
const eMemberDeclaration* _createNamedFactDatabaseConstant(const cursor& position, const eMemberName* name,
                                                           eScope* scope);
const eScopeExpr* _getScopeExpr_ePredicatesOrPropertiesFrom(const ePredicatesOrPropertiesFrom* from);
// The domain of the interface that an interface, or a class by its construction type, stands for.
const eMemberDeclaration* _tryGetInterfaceDomain(eScope* scope);
// The text before the first "{".
std::u16string_view _deParameterizeName(std::u16string_view name);
bool isUndescoredName(std::u16string_view name);

} // namespace cvx::compiler::eTree::eTools
