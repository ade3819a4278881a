// How the scopes reach the conflict checker of scope linking before a member enters a scope, and
// its usage test that the look-up filters candidates with. Scope linking gives its checker as a
// tree service; without it a simple stand-in applies: nothing conflicts, and a predicate or
// constructor is used with parentheses and, by its type, with or without a value, every other
// member in any way.
#pragma once

#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/eTreeForward.h"

#include <functional>
#include <optional>

namespace cvx::compiler::eTree {

struct conflictHooks {
  // False after reporting that a member of the same name is declared already (the new member's
  // error flag is set by the checker).
  std::function<bool(eScopeSupport& table, const eMemberDeclaration* member)> checkConflicts;
  std::function<bool(eScopeSupport& table, const eMemberDeclaration* domain)> checkConflicts_domains;
  // The two below are asked of every candidate of every look-up: plain functions, so that the call
  // costs no more than an indirect call.
  bool (*isValidUsage)(const eMemberDeclaration* member, eScope::returnKind,
                       eScope::parenthesesKind) = nullptr;
  // For a functor of a fact: whether the fact is a fact variable; nothing for any other member.
  // Without it no functor belongs to a fact.
  std::optional<bool> (*factOfFunctor)(const eMemberDeclaration* functor) = nullptr;
};

// The hooks of the tree services in force; a hook left empty uses the stand-in.
bool checkConflicts(eScopeSupport& table, const eMemberDeclaration* member);
bool checkConflicts_domains(eScopeSupport& table, const eMemberDeclaration* domain);
bool isValidUsage(const eMemberDeclaration* member, eScope::returnKind returns,
                  eScope::parenthesesKind parentheses);
std::optional<bool> factOfFunctor(const eMemberDeclaration* functor);

} // namespace cvx::compiler::eTree
