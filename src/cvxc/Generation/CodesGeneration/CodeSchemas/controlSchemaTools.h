// What the control schemas ask of a term's recorded cut mode (every outcome when none is
// recorded, so that a hand-built or unanalysed term always gets the form that allows them all).
#pragma once

#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsInline.h"

namespace cvx::compiler::Generation::controlSchemaTools {

inline bool canFail(const eTree::eTerm* term) {
  cutMode::mode mode = csTools::cutModeOf(term);
  return mode.FailPreCut || mode.FailPostCut;
}
inline bool canLeaveBackTrackPoint(const eTree::eTerm* term) {
  return csTools::cutModeOf(term).Backtrack.has_value();
}
// A term for which no instruction is emitted: noterm, or a succeed that needs no code.
bool noCodesForTerm(const eTree::eTerm* term);
// A term without code holds no cut.
inline bool canSucceedAfterCut(const eTree::eTerm* term) {
  return !noCodesForTerm(term) && csTools::cutModeOf(term).SucceedPostCut.has_value();
}

} // namespace cvx::compiler::Generation::controlSchemaTools
