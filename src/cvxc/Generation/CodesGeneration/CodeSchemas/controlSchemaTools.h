// What the control schemas ask of a term's recorded cut mode (every outcome when none is
// recorded, so that a hand-built or unanalysed term always gets the form that allows them all).
#pragma once

#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsInline.h"
#include "cvxc/eTree/eTools/ePredicateOrigins.h"
#include "cvxc/eTree/treeServices.h"

namespace cvx::compiler::Generation::controlSchemaTools {

inline bool canFail(const eTree::eTerm* term) {
  cutMode::mode mode = csTools::cutModeOf(term);
  return mode.FailPreCut || mode.FailPostCut;
}
inline bool canLeaveBackTrackPoint(const eTree::eTerm* term) {
  return csTools::cutModeOf(term).Backtrack.has_value();
}
// The mode that the try schemas choose their form by: the recorded one, else the one mode analysis
// gives (a late pass may have made the term anew, as a conjunction rebuilt when its links moved).
// Taking every outcome is not safe here: a trap whose goal may leave a backtrack point keeps its
// frame on the stack, which a local subroutine's return does not expect, and a try/finally would
// not register the goal's cut. Every outcome only where no analysis is in force (a hand-built term).
inline cutMode::mode analysedCutModeOf(const eTree::eTerm* term) {
  if (eTree::servicesInForce().cutMode) return eTree::eTools::_getCutMode_eTerm(term);
  return csTools::cutModeOf(term);
}
inline bool canFailByAnalysis(const eTree::eTerm* term) {
  cutMode::mode mode = analysedCutModeOf(term);
  return mode.FailPreCut || mode.FailPostCut;
}
// A term for which no instruction is emitted: noterm, or a succeed that needs no code.
bool noCodesForTerm(const eTree::eTerm* term);
// A term without code holds no cut.
inline bool canSucceedAfterCut(const eTree::eTerm* term) {
  return !noCodesForTerm(term) && csTools::cutModeOf(term).SucceedPostCut.has_value();
}

} // namespace cvx::compiler::Generation::controlSchemaTools
