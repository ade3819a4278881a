// Excessive cuts: before the body of an erroneous, failure or procedure clause is coded, the cuts
// reached while no backtrack point set earlier in the body can remain are marked as needing no
// code. The walk carries a flag that becomes false after anything that can leave a backtrack
// point (a call, a disjunction, a case); it enters only conjunctions, disjunctions, case actions
// and term references, and only where their cut modes allow it.
//
// The left operand of a disjunction is marked (as coded without a backtrack point) only when the
// disjunction will be coded in the inline form: were it coded with a backtrack record, a dropped
// cut would leave that record alive after the clause returns.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsExcessive.h"

#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsInline.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"

namespace cvx::compiler::Generation::csTools {

using namespace eTree;
using K = eTerm::Kind;

namespace {

bool hasBacktrack(const cutMode::mode& mode) {
  return mode.Backtrack.has_value();
}

bool markTerm(const eTerm* term, bool flag, inlineBackTrackingMode mode);

bool markCaseAction(const eTerm* action, bool flag, inlineBackTrackingMode mode) {
  cutMode::mode actionMode = cutModeOf(action);
  if (hasBacktrack(actionMode) || !isCutModeAllowsMarkingExcessiveTerms(actionMode, mode)) return flag;
  return markTerm(action, flag, mode);
}

bool markOr(const eTerm* term, bool flag, inlineBackTrackingMode mode) {
  if (hasBacktrack(cutModeOf(term))) return false;
  const auto& disjunction = as<eTerm::orterm>(term);
  cutMode::mode leftMode = cutModeOf(disjunction.left);
  // The walk enters no cut scope: cuts are allowed, as when the disjunction is coded.
  if (!hasBacktrack(leftMode) &&
      isCutModeAllowsMarkingExcessiveTerms(leftMode, inlineBackTrackingMode::ibt_modeon) &&
      _tryGetCollectionForInlineBackTracking(disjunction.left, true, termCollectionContext::tcc_or))
    markTerm(disjunction.left, flag, inlineBackTrackingMode::ibt_modeon);
  cutMode::mode rightMode = cutModeOf(disjunction.right);
  if (!hasBacktrack(rightMode) &&
      isCutModeAllowsMarkingExcessiveTerms(rightMode, inlineBackTrackingMode::ibt_modeoff))
    markTerm(disjunction.right, flag, mode);
  return false;
}

bool markTermHere(const eTerm* term, bool flag, inlineBackTrackingMode mode);

// Deep terms are walked on fresh stack segments.
bool markTerm(const eTerm* term, bool flag, inlineBackTrackingMode mode) {
  bool result = false;
  deepStack::call([&] { result = markTermHere(term, flag, mode); });
  return result;
}

bool markTermHere(const eTerm* term, bool flag, inlineBackTrackingMode mode) {
  // Right-nested conjunctions in a loop: the flag goes from each left operand to the next.
  while (is<eTerm::andterm>(term)) {
    cutMode::mode conjunction = cutModeOf(term);
    if (hasBacktrack(conjunction) || !isCutModeAllowsMarkingExcessiveTerms(conjunction, mode)) return false;
    bool left = markTerm(as<eTerm::andterm>(term).left, flag, mode);
    if (!left) {
      // The right operand is still walked from a false flag, which marks nothing but visits
      // references; the result is false either way.
      markTerm(as<eTerm::andterm>(term).right, false, mode);
      return false;
    }
    term = as<eTerm::andterm>(term).right;
  }
  switch (static_cast<K>(term->kind)) {
  case K::cutterm:
    if (flag) as<eTerm::cutterm>(term).info->needsCodesGeneration(false);
    return flag;
  case K::orterm:
    return markOr(term, flag, mode);
  case K::termapplication:
    return hasBacktrack(cutModeOf(term)) ? false : flag;
  case K::termreference: {
    eTermReferenceInfo* reference = as<eTerm::termreference>(term).info;
    if (reference->isLocalSubroutine() || reference->visitLabel() == reference) return flag;
    reference->visitLabel(reference);
    return markTerm(reference->term(), flag, mode);
  }
  case K::commoncase: {
    const auto& selection = as<eTerm::commoncase>(term);
    for (const eCaseMatch* alternative : selection.cases) markCaseAction(alternative->branch, flag, mode);
    markCaseAction(selection.otherwise, flag, mode);
    return false;
  }
  default:
    return flag;
  }
}

} // namespace

bool isCutModeAllowsMarkingExcessiveTerms(const cutMode::mode& cutMode, inlineBackTrackingMode mode) {
  if (isAlwaysSucceed_cutMode(cutMode) || isAlwaysFail_cutMode(cutMode) || isErroneous_cutMode(cutMode))
    return true;
  return mode == inlineBackTrackingMode::ibt_modeon && isDetermAndMayBeSucceededByCut_cutMode(cutMode);
}

void markExcessiveTermAll(const eTerm* body) {
  markTerm(body, true, inlineBackTrackingMode::ibt_modeoff);
}

bool needsSuperfluousTermsCollection_ByMode(basicTypes::predicateMode mode) {
  return mode == basicTypes::predicateMode::pm_erroneous || mode == basicTypes::predicateMode::pm_failure ||
         mode == basicTypes::predicateMode::pm_procedure;
}

} // namespace cvx::compiler::Generation::csTools
