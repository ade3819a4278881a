// Whether the excessive-variable pass can change a clause body at all. The pass replaces a bind
// only when its value is a construction whose arguments are all components of one compound
// (directly or through variables bound to locations), or equals the value of an earlier bind;
// everything else it rebuilds as it was. A quick look first rules out most bodies, which bind no
// such value at all; then one read-only walk looks for either, over the whole body at once
// (scopes ignored, so it may answer yes where the pass then finds nothing), and a body with a
// shared term always counts as one the pass may change.
#pragma once

#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::optimization1 {

// False only when the excessive-variable pass would give back the body unchanged.
bool mayHaveExcessiveVariables(const eTree::eTerm* body);

} // namespace cvx::compiler::optimization1
