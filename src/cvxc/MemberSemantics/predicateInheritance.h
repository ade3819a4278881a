// Inheritance of interface members: which class of an implementation's `inherits` list provides
// a member of a supported interface, narrowed by the resolutions that name the member or its
// interface. Two or more candidates are an ambiguity; ambiguities are collected per interface and
// reported together (c276): one error per member for up to three, one for the whole interface
// from four on. An interface that gains an entry moves behind the others.
#pragma once

#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/eTree.h"

#include <vector>

namespace cvx::compiler::predicateInheritance {

class ambiguityRegistry {
public:
  // Records an ambiguity of the member when there are two or more candidates (the first two are
  // kept) and marks the member's information erroneous.
  void registerAmbiguity(eTree::eScope* interface, const eTree::eMemberDeclaration* member,
                         const std::vector<const eTree::eScopeExpr*>& candidates);
  // Reports and forgets every recorded ambiguity.
  void reportAmbiguityErrorAll(eTree::eClassImplementation* implementation);
  void clear() { interfaces_.clear(); }

private:
  struct ambiguityInfo {
    const eTree::eMemberDeclaration* member;
    const eTree::eScopeExpr* first;
    const eTree::eScopeExpr* second;
  };
  struct interfaceAmbiguities {
    eTree::eScope* interface;
    std::vector<ambiguityInfo> entries;
  };
  std::vector<interfaceAmbiguities> interfaces_;
};

// The first inherited class (in `inherits` order) that provides the interface member, narrowed by
// the resolutions; null when none does. An ambiguity is registered.
const eTree::eScopeExpr* _tryGetInheritForInterfacePredicateOrProperty(
    eTree::eClassImplementation* implementation, eTree::eScope* interface,
    const eTree::eMemberDeclaration* member, ambiguityRegistry& ambiguities);

} // namespace cvx::compiler::predicateInheritance
