// Browse information from the semantic tree of a compilation unit: its class declarations,
// interfaces and class implementations, each with its start (its source range from its own
// cursor to its end), its members (browseETreeMembers), the supported interfaces (12) and
// opened scopes (11), a class
// declaration's construction interface (14), an implementation's interfaces supported only by
// delegation (12), inherited classes (10) and resolutions, and the scope's dependencies; then
// the registered syntax trees. Each scope is independent: one that is unchanged or fails to
// start is skipped. An implementation's clauses follow its resolutions (browseETreeClauses).
#pragma once

#include "cvxc/browse/browse.h"
#include "cvxc/eTree/eTreeForward.h"

namespace cvx::compiler::browse::browseETree {

void flush(eTree::eCompilationUnit* unit, const runStamps& stamps);
void clear();

} // namespace cvx::compiler::browse::browseETree
