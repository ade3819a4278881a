// The counting pass: every location reached counts a use of its root variable, and a bind when
// the occurrence is being bound. A closure counts only through its captured terms.
#include "cvxc/Optimizations/excessiveVariableVisitor.h"

#include "cvxc/Optimizations/optimizationMisc.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"

#include <limits>

namespace cvx::compiler::optimization1 {

namespace {
// Builds per-variable totals of binds and uses for one term and answers questions about them.
// _markNecessary creates an empty table and passes it down the walk as the phase parameter;
// visit_eLocation writes into it, and the filled table goes to the caller. lazyBodyCounts offers
// the same queries but runs the walk at the first one, so later queries read the stored table and
// do not see changes made to the body since.
void increment(std::uint32_t& counter) {
  if (counter == std::numeric_limits<std::uint32_t>::max())
    messageMgr::internalError(cursor{}, u"optimizeVarsFirstPassParam_c: arithmetic overflow");
  ++counter;
}
} // namespace

void optimizeVarsFirstPassParam_c::addVariableInfoBind(variableInfo* variable) {
  increment(variables_[variable].binds);
}

void optimizeVarsFirstPassParam_c::addVariableUsed(variableInfo* variable) {
  increment(variables_[variable].uses);
}

bool optimizeVarsFirstPassParam_c::isVariableInfoBindedOnce(variableInfo* variable) {
  const countInfo* found = variables_.find(variable);
  // A variable the walk did not meet has no entry: it gives false here and 0 in _getUseNumber.
  return found && found->binds == 1;
}

std::uint32_t optimizeVarsFirstPassParam_c::_getUseNumber(variableInfo* variable) {
  const countInfo* found = variables_.find(variable);
  return found ? found->uses : 0;
}

std::unique_ptr<phaseParameter> excessiveVariableVisitor::_markNecessary(const eTerm* term) {
  auto counts = std::make_unique<optimizeVarsFirstPassParam_c>();
  visit_eTerm(term, *counts);
  return counts;
}

void excessiveVariableVisitor::visit_andTerm(eFormulaInfo*, const eTerm* left, const eTerm* right,
                                             phaseParameter& parameter) {
  // Totals do not depend on the order of the operands, but the order of sharedTerms_ does: right
  // comes first.
  visit_eTerm(right, parameter);
  visit_eTerm(left, parameter);
}

void excessiveVariableVisitor::visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info,
                                                            const eList<eTerm>* arguments,
                                                            const eTerm* result, const eTerm* body,
                                                            phaseParameter& parameter) {
  if (!info->isClosure()) {
    parametrizedVisitorSupport::visit_anonymousPredicateTerm(info, arguments, result, body, parameter);
    return;
  }
  // If X is captured once and occurs three times in the closure's body, it gets one use, not four.
  for (const eTerm* captured : info->capturedTerms()) visit_eTerm(captured, parameter);
}

void excessiveVariableVisitor::visit_termReference(eTermReferenceInfo* info, phaseParameter& parameter) {
  // Stopping at a known reference keeps one X inside a term referenced twice at one use. seen_
  // lives as long as the visitor, so a separate count needs a fresh visitor, as in take().
  if (!seen_.insert(info).second) return;
  sharedTerms_.push_back(info);
  visit_eTerm(info->term(), parameter);
}

void excessiveVariableVisitor::visit_eLocation(const eLocation* location, phaseParameter& parameter) {
  eVariableInfo* occurrence = misc::_getEVariableInfo(location);
  variableInfo* variable = occurrence->_getVariableInfo();
  // Binding occurrences count here too: a variable bound once and read twice ends with binds 1 and
  // uses 3.
  parameter.addVariableUsed(variable);
  const auto transition = occurrence->_tryGetBindingTransition();
  if (transition && *transition == eVariableInfo::bindingTransition::beingbound)
    parameter.addVariableInfoBind(variable);
}

void lazyBodyCounts::take() {
  if (!counts_) counts_ = excessiveVariableVisitor()._markNecessary(body_);
}

bool lazyBodyCounts::isVariableInfoBindedOnce(variableInfo* variable) {
  take();
  return counts_->isVariableInfoBindedOnce(variable);
}

std::uint32_t lazyBodyCounts::_getUseNumber(variableInfo* variable) {
  take();
  return counts_->_getUseNumber(variable);
}

} // namespace cvx::compiler::optimization1
