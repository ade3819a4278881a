// The ambiguity check of a look-up result: which candidates a later candidate from another scope
// makes ambiguous. Both result checks (the plain look-up and the look-up through object types) use
// it; it is linear in the candidates, so one name with very many overloads stays cheap.
#pragma once

#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/Scope/eScope/identitySet.h"
#include "cvxc/eTree/Scope/smallVector.h"

#include <algorithm>
#include <cstddef>

namespace cvx::compiler::eTree {

// Whether the scopes of two candidates count as one: the very same scope (but the global class
// declaration, whose candidates are always ambiguous), or two scopes of one name and namespace of
// different kinds (an interface, a class declaration, a class implementation).
bool isSameLookUpScope(eScope* later, eScope* earlier);

// The positions, in increasing order, of the candidates for which some later candidate's scope is
// not the same as theirs: `same(laterScope, earlierScope)`, asked with the scopes that
// `scopeOf(position)` gives. `same` must depend on the two scopes alone. The answer is that of
// asking every later candidate, but each distinct scope is asked once: the scopes after a
// position are kept once each, and the question for a position stops at the first of them that
// is not the same. With scopes that are the same only as themselves and a bounded number of
// others (as `isSameLookUpScope` is), that is a bounded number of questions per candidate.
template <class Scope, class ScopeOf, class Same>
smallVector<std::size_t, 4> ambiguousCandidates(std::size_t count, ScopeOf scopeOf, Same same) {
  smallVector<std::size_t, 4> ambiguous;
  // The distinct scopes after the current position, in the order met, and as a set.
  smallVector<Scope, 8> later;
  identitySetOf<Scope> laterSet;
  for (std::size_t h = count; h-- > 0;) {
    const Scope s = scopeOf(h);
    for (const Scope& p : later) {
      if (!same(p, s)) {
        ambiguous.push_back(h);
        break;
      }
    }
    if (laterSet.insert(s)) later.push_back(s);
  }
  std::reverse(ambiguous.begin(), ambiguous.end());
  return ambiguous;
}

} // namespace cvx::compiler::eTree
