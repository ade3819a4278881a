// Phase 15, the last check before code generation: for each class implementation of the unit
// the constructors check (which also inserts missing default base-constructor calls), then the
// common pass (member and fact usage, checks of calls, literals and conversions, variable and
// shared-term information for code generation).
#pragma once

#include "cvxc/eTree/eTreeForward.h"

namespace cvx::compiler::preGenerationCheck {

// Reports through messageMgr; messages for one implementation do not keep the next from being
// checked. `earlier` and `older`, if given, hold the nodes phase 12 met (optimization1::optimize)
// and those phase 11 took in (normalize2::normalize2), read ahead with the clauses.
void check(eTree::eCompilationUnit* unit, eTree::earlierClauseNodes* earlier = nullptr,
           eTree::earlierClauseNodes* older = nullptr);

} // namespace cvx::compiler::preGenerationCheck
