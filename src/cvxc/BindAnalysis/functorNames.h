// Whether an applied name constructs a compound term, as phase 6 must decide it: type analysis
// chooses among a name's candidate declarations only after this phase.
#pragma once

#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::bindAnalysis {

// Holds when the applied term is a name whose chosen declaration is a functor, or, with none chosen
// yet, whose candidates are all functors. A name with mixed candidates does not name a functor.
bool namesFunctor(const eTree::eTerm* applied);
// Whether the name's first candidate declaration is a functor (read in place: the list of the
// candidates' declarations is a new list on every request).
bool firstCandidateIsFunctor(const eTree::eNamedTermInfo& info);

} // namespace cvx::compiler::bindAnalysis
