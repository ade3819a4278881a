// The typed information of a term: the one place that knows which term kinds carry an object of
// the term-information interface (types, context types, cut modes, optimisation marks).
#pragma once

#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::eTree::eTools {

// The term's own information object viewed through the term-information interface (formulas,
// terms, applications, conversions, closures; a term reference answers for the term it refers
// to, through any chain of references); nullptr for the other kinds.
eFormulaInfo* _tryGetTermInfo(const eTerm* term);

} // namespace cvx::compiler::eTree::eTools
