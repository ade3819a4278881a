// Phase 11: every clause of the unit, one per predicate after phase 8, passes five rewritings in
// a fixed order (polymorphism, call substitution, object and result arguments, location binding,
// unreachable-code removal); then the declarations get their normalised types and the facts
// initialisation is checked. No state is kept between clauses.
#pragma once

#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::normalize2 {

using namespace eTree;

// `keep`, if given, is cleared and then gets the clause nodes the phase takes in, for the late
// passes to read ahead.
void normalize2(eCompilationUnit& unit, bool implementationsRun, earlierClauseNodes* keep = nullptr);
// An empty family stays empty; a family of more than one clause is an internal error.
eClauseFamily _normalize_clauseFamily(eClassImplementation* implementation, eClauseFamily family);
// A clause in error comes back as it was.
const eClause* _normalize_clause(eClassImplementation* implementation, const eClause* clause);

} // namespace cvx::compiler::normalize2
