// The scopes of a unit as lists: the passes of phase 4 take them before they work, so that what
// a pass adds or removes does not disturb an enumeration under way.
#pragma once

#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/eCompilationUnit.h"

#include <vector>

namespace cvx::compiler {

template <class T, class Enumerate> std::vector<T> collected(Enumerate enumerate) {
  std::vector<T> items;
  enumerate([&](T item) {
    items.push_back(item);
    return true;
  });
  return items;
}

inline std::vector<eTree::eClassImplementation*> classImplementations(eTree::eCompilationUnit* unit) {
  return collected<eTree::eClassImplementation*>(
      [&](auto yield) { unit->_getClassImplementation_nd(yield); });
}
inline std::vector<eTree::eClassDeclaration*> newClassDeclarations(eTree::eCompilationUnit* unit) {
  return collected<eTree::eClassDeclaration*>([&](auto yield) { unit->_getClassDeclarationNew_nd(yield); });
}
// The scopes the run works on: the implementations in the run over implementations, the new
// scopes otherwise.
inline std::vector<eTree::eScope*> passScopes(eTree::eCompilationUnit* unit, bool implementationsRun) {
  return collected<eTree::eScope*>([&](auto yield) { unit->_getPassScope_nd(implementationsRun, yield); });
}
// The member declarations of the scopes the run works on, scope by scope in table order.
inline std::vector<const eTree::eMemberDeclaration*> passMembers(eTree::eCompilationUnit* unit,
                                                                 bool implementationsRun) {
  std::vector<const eTree::eMemberDeclaration*> members;
  for (eTree::eScope* scope : passScopes(unit, implementationsRun))
    if (eTree::eScopeSupport* support = scope->_scopeSupport())
      support->_getMemberDeclaration_nd([&](const eTree::eMemberDeclaration* member) {
        members.push_back(member);
        return true;
      });
  return members;
}

} // namespace cvx::compiler
