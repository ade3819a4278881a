/*
 * Turns scopes and scope expressions into names in two forms: a scopeName that keeps levels, name
 * and kind apart, and a joined text with the kind as a suffix. Both drop the root namespace level.
 */
#include "cvxc/cvx2c/scopeNameOf.h"

#include "cvxc/cvx2c/headerNames.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"

namespace cvx::compiler::cvx2c {

using namespace std::string_view_literals;

std::vector<std::u16string> namespaceLevels(eTree::eList<eTree::eNamespaceName> path) {
  std::vector<std::u16string> levels;
  for (const eTree::eNamespaceName* level : path)
    if (level->name.text != u"\\") levels.emplace_back(level->name.text);
  return levels;
}

scopeName scopeNameOf(eTree::eScope& scope) {
  return {namespaceLevels(scope.eNamespace()), std::u16string(scope.originalName()), scope.isInterface()};
}

scopeName scopeNameOf(const eTree::eScopeExpr* expression, bool isInterface) {
  // A resolved scope supplies its own kind; isInterface counts only when the expression resolves
  // to none.
  if (eTree::eScope* scope = eTree::eTools::_tryGetScopeFromScopeExpr(expression)) return scopeNameOf(*scope);
  return {namespaceLevels(expression->namespacePath), std::u16string(expression->name.text), isInterface};
}

std::u16string typeScopeName(eTree::eScope& scope) {
  textBuffer text;
  appendTypeScopeName(text, scope);
  return std::u16string(text.view());
}

void appendTypeScopeName(textBuffer& out, eTree::eScope& scope) {
  // Levels a and b with a class c give "a::b::c_class"; without levels the text starts at the
  // name.
  for (const eTree::eNamespaceName* level : scope.eNamespace())
    if (level->name.text != u"\\") {
      out += level->name.text;
      out += u"::"sv;
    }
  out += scope.originalName();
  if (scope.isInterface())
    out += u"_interface"sv;
  else if (scope.isClass())
    out += u"_class"sv;
}

} // namespace cvx::compiler::cvx2c
