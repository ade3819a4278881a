// The record of the names declared outside the built-in scope: every name entered into another
// scope's table, and every class or interface registered. A look-up of a name never declared
// outside the built-in scope finds nothing in the places it searches before the built-in scope
// (own members, inherited and supported scopes, opened scopes): it may go straight to the built-in
// scope's answer. The record holds for the run: the run region's release forgets it, with the
// scopes it spoke of.
#pragma once

#include "cvxc/eTree/eTreeCommon.h"

namespace cvx::compiler::eTree::declaredNames {

// Notes the name as declared outside the built-in scope, unless the built-in scope is being made.
void noteDeclared(eSymbol name);
// Whether the name was noted since the run region was last released.
bool declaredOutsideBuiltIn(eSymbol name);

// Marks the making of the built-in scope: the declarations between are its own and are not noted.
void builtInScopeBegins();
void builtInScopeEnds();

// The result of make(), the built-in scope being made meanwhile (also when make throws).
template <class Make> auto makingBuiltInScope(Make&& make) {
  struct ending {
    ~ending() { builtInScopeEnds(); }
  };
  builtInScopeBegins();
  const ending end;
  return make();
}

} // namespace cvx::compiler::eTree::declaredNames
