/*
 * Computes the flow of a term as a call argument, reading the transitions and states recorded on
 * its variables, which must therefore be set beforehand. Visits leave their result in flow_, where
 * null after a visit stands for an input, and _doGetFlow saves and restores it around nested
 * arguments. A functor value combines the flows of its arguments, taken from the memo or worked
 * out through flowList. While a fact term is visited, specialContext_ turns values of functors
 * that have a fact into plain inputs.
 */
#include "cvxc/BindAnalysis/flowAnalyzer.h"

#include "cvxc/BindAnalysis/functorNames.h"
#include "cvxc/BindAnalysis/literalTerms.h"
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeMake.h"

#include <optional>
#include <vector>

namespace cvx::compiler::bindAnalysis {

namespace {
// Shared by all analysers and only ever increased, in visit_termApplication, when no kept flows
// were found.
std::uint64_t listsWalked = 0;
} // namespace

std::uint64_t flowAnalyzer::argumentListsWalked() {
  return listsWalked;
}

const eFlow* flowAnalyzer::_getFlow(const eTerm* term, const flowMemo* memo) {
  // A location, the commonest argument, is answered as its visit would answer it, without a visitor.
  if (is<eTerm::location>(term))
    return locationFlow(as<eTerm::location>(term).info, as<eTerm::location>(term).where);
  // So is a constant whose literal holds no terms: its visit finds nothing, an input at the term.
  if (is<eTerm::constant>(term) && !holdsTerms(as<eTerm::constant>(term).literal))
    return mkFlow::input(eBaseInfo::_new(eTools::_getCursor_eTerm(term)));
  flowAnalyzer analyzer;
  analyzer.memo_ = memo;
  return analyzer._doGetFlow(term);
}

// Looks at the first candidate alone, and visit_termApplication uses this same test to build
// compound flows. A fact listed before its functor is thus a plain input here, though
// bindingAnalyzer treats it as compound.
bool flowAnalyzer::readsKeptFlowsOf(const eTerm* applied) {
  return is<eTerm::namedterm>(applied) &&
         firstCandidateIsFunctor(*as<eTerm::namedterm>(applied).selector->info);
}

// No memo is given to this analyser, so nested functor values are walked in full.
eList<eFlow> flowAnalyzer::_getFlowList(eList<eTerm> terms) {
  flowAnalyzer analyzer;
  return analyzer.flowList(terms);
}

eList<eFlow> flowAnalyzer::flowList(eList<eTerm> terms) {
  std::vector<const eFlow*> flows;
  flows.reserve(terms.size());
  for (const eTerm* term : terms) flows.push_back(_doGetFlow(term));
  return mkList<eFlow>(std::span<const eFlow* const>(flows));
}

// Only flow_ is reset for the nested request; specialContext_ stays, so arguments inside a fact
// term are still judged as part of it.
const eFlow* flowAnalyzer::_doGetFlow(const eTerm* term) {
  const eFlow* outer = flow_;
  // An input at the term unless the visit finds otherwise: made only when it does not.
  flow_ = nullptr;
  visit_eTerm(term);
  const eFlow* found = flow_ ? flow_ : mkFlow::input(eBaseInfo::_new(eTools::_getCursor_eTerm(term)));
  flow_ = outer;
  return found;
}

bool flowAnalyzer::forceInputFlow_FunctorApplication(const eFunctorInfo& functor) const {
  return specialContext_ == specialContext::sc_factterminfactoperationargument && functor._tryGet_FactInfo();
}

// The context is put back afterwards, so the second operand of a fact operation is judged as if
// outside the fact.
void flowAnalyzer::doVisit_factTerm(const eTerm* fact) {
  const specialContext outer = specialContext_;
  specialContext_ = specialContext::sc_factterminfactoperationargument;
  visit_eTerm(fact);
  specialContext_ = outer;
}

// Rebinding wins over the earlier state: a variable already bound but being rebound here is an
// output, not an input.
const eFlow* flowAnalyzer::locationFlow(eTermInfo* info, const eLocation* where) {
  const eVariableInfo* variable = eTools::_getEVariableInfo(where);
  if (variable->_getBindingTransition() == eVariableInfo::bindingTransition::beingrebound)
    return mkFlow::output(info);
  return eTools::_toFlow(variable->_getBindingStateBefore());
}

void flowAnalyzer::visit_location(eTermInfo* info, const eLocation* where) {
  flow_ = locationFlow(info, where);
}

void flowAnalyzer::visit_termApplication(eApplicationInfo* info, const eTerm* applied,
                                         eList<eTerm> arguments) {
  if (readsKeptFlowsOf(applied)) {
    const eSelector* selector = as<eTerm::namedterm>(applied).selector;
    // Kept flows hold for the plain context only: a fact context forces inputs further down.
    std::optional<eList<eFlow>> kept;
    if (memo_ && specialContext_ == specialContext::sc_none) kept = memo_->find(arguments);
    // For f(a, g(b, h(c))), all functors, this counts three lists without a memo, but one when the
    // arguments of g are kept: h is then never reached.
    if (!kept) ++listsWalked;
    const eList<eFlow> flows = kept ? *kept : flowList(arguments);
    // Taking candidate 0 as a functor relies on readsKeptFlowsOf having checked it. The argument
    // flows are already worked out by now, even if an input replaces them.
    if (forceInputFlow_FunctorApplication(
            *eTools::_getFunctorInfo(selector->info->declSubstList()[0]->declaration)))
      flow_ = mkFlow::input(eBaseInfo::_new_info(*info));
    else
      flow_ =
          mkFlow::compound(eBaseInfo::_new_info(*info), mk_eFunctor(selector->info, selector->name), flows);
    return;
  }
  flow_ = mkFlow::input(eBaseInfo::_new_info(*info));
}

void flowAnalyzer::visit_factOperation(eTermInfo*, const eTerm* fact, const eFactLocation* result,
                                       const eTerm* second, eFactOperationKind) {
  if (is<eFactLocation::location>(result))
    eTermVisitorSupport::visit_eLocation(as<eFactLocation::location>(result).where);
  doVisit_factTerm(fact);
  visit_eTerm(second);
}

// The input is set last because visiting the two parts may leave their own flow in flow_.
void flowAnalyzer::visit_findallOperation(eTermInfo* info, const eTerm* collected, const eTerm* goal) {
  visit_eTerm(collected);
  visit_eTerm(goal);
  flow_ = mkFlow::input(eBaseInfo::_new(info->_getCursor()));
}

void flowAnalyzer::visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info, const eList<eTerm>*,
                                                const eTerm*, const eTerm*) {
  flow_ = mkFlow::input(eBaseInfo::_new_info(*info));
}

} // namespace cvx::compiler::bindAnalysis
