// Excessive cuts: the cuts of a clause body that no earlier backtrack point can reach are marked
// as needing no code before the body is coded (erroneous, failure and procedure clauses only).
#pragma once

#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/eTree/ClauseInfo/cutMode.h"
#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::Generation::csTools {

// Whether the term being marked is coded with inline backtracking.
enum class inlineBackTrackingMode { ibt_modeon = 1, ibt_modeoff };

bool isCutModeAllowsMarkingExcessiveTerms(const cutMode::mode& cutMode, inlineBackTrackingMode mode);
void markExcessiveTermAll(const eTree::eTerm* body);
// The modes whose clauses are marked.
bool needsSuperfluousTermsCollection_ByMode(basicTypes::predicateMode mode);

} // namespace cvx::compiler::Generation::csTools
