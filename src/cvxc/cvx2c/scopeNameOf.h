// The C++ names of scopes of the semantic tree: the namespace levels of a scope and its name as a
// class or interface, for class heads, predeclarations and type texts.
#pragma once

#include "cvxc/cvx2c/headerText.h"
#include "cvxc/cvx2c/scopeHeader.h"
#include "cvxc/eTree/eTree.h"

#include <string>
#include <vector>

namespace cvx::compiler::cvx2c {

// The levels of a namespace path, outermost first, without the root marker.
std::vector<std::u16string> namespaceLevels(eTree::eList<eTree::eNamespaceName> path);
scopeName scopeNameOf(eTree::eScope& scope);
// The scope the expression refers to; as written (a class when it refers to none) otherwise.
scopeName scopeNameOf(const eTree::eScopeExpr* expression, bool isInterface);
// The scope's name in type texts: namespaces, name, "_" and kind for classes and interfaces;
// namespaces and name alone for any other scope.
std::u16string typeScopeName(eTree::eScope& scope);
void appendTypeScopeName(textBuffer& out, eTree::eScope& scope);

} // namespace cvx::compiler::cvx2c
