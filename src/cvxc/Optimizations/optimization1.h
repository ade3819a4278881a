// Term optimisation over the clauses of a compilation unit: superfluous variables and binds are
// removed from every single-clause family, and removed binds of the programmer's variables are
// reported (c651). Runs only while term optimisation is on.
#pragma once

#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::optimization1 {

// Rewrites the body of every single-clause family of the unit; does nothing while term
// optimisation is off. `keep`, if given, is cleared and then gets the nodes the walk meets (those
// of the normalisation before), for phase 15 to read ahead; `older`, if given, holds what the
// normalisation took in (normalize2::normalize2), read ahead with the clauses.
void optimize(eTree::eCompilationUnit* unit, eTree::earlierClauseNodes* keep = nullptr,
              eTree::earlierClauseNodes* older = nullptr);

// Term optimisation as `optimize` makes it, with `then` applied to each family right after (to a
// family of more than one clause as it comes), in the same walk over the unit's families: a pass
// that follows term optimisation finds each family still in cache. The caller checks that term
// optimisation is on.
using familyRewrite = eTree::eClauseFamily (*)(void* context, eTree::eClauseFamily family);
void optimizeThen(eTree::eCompilationUnit* unit, familyRewrite then, void* context,
                  eTree::earlierClauseNodes* keep = nullptr, eTree::earlierClauseNodes* older = nullptr);

// Whether term optimisation can record an error under the current message settings: its only
// report, the removal of a programmer's bind (c651), is a warning unless the settings make it one.
bool mayRecordErrors();

// The clause with its body optimised; the information, name, head and result are kept.
const eTree::eClause* _rewriter(const eTree::eClause* clause);

} // namespace cvx::compiler::optimization1
