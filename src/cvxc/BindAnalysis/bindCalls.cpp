// Boundness tests decided at compile time, hasDomain's variable, applications with the flow
// pattern their arguments actually have, and the location of a fact operation.

#include "cvxc/BindAnalysis/bindAnalysisTools.h"
#include "cvxc/BindAnalysis/flowAnalyzer.h"

namespace cvx::compiler::bindAnalysis {

// Settles boundness tests from the map of seen variables, records the use of hasDomain's variable,
// and binds applications and fact locations. A boundness test turns into a fail or succeed term,
// with the flag beside it set for fail, and leaves the map as it was. An application passes the
// map through its callee and then its arguments; only after that does _callFlow work out the flow
// pattern stored in its information. _callFlow also feeds flowmemo_, which later flow look-ups
// read.
bindAnalysis_clause::bound bindAnalysis_clause::bind_boundnessOperation(eBoundnessInfo* info,
                                                                        eVariableInfo* occurrence, eName name,
                                                                        seen map) {
  // This comes before the look-up in the map: for a name whose boundness is unknown neither answer
  // would hold. The error is reported and a fail term stands in, so that the walk can go on.
  if (bindAnalysisSeenMap::_tryLookUp(unknownboundness_, name.symbol)) {
    clauseinfo_->errorAndContinue(occurrence->_getCursor(),
                                  message::unabletodetermineboundness(std::u16string(name.text)));
    return {mkTerm::failterm(eBaseTermInfo::_new(info->_getCursor())), true, map};
  }
  const bool isSeen = bindAnalysisSeenMap::_tryLookUp(map, name.symbol) != nullptr;
  // The test fails when it asks for free and the name was seen, or asks for bound and it was not:
  // both sides are then equal. In the two other cases it succeeds.
  if (info->isFree() == isSeen) return {eTools::_mk_failTerm(*info), true, map};
  return {eTools::_mk_succeedTerm(*info), false, map};
}

// Only a plain variable is accepted. It is recorded as used, but no map is changed, so the test
// does not make it count as bound.
void bindAnalysis_clause::bind_hasDomainTerm(const eTerm* tested) {
  if (is<eTerm::location>(tested)) {
    const auto& t = as<eTerm::location>(tested);
    if (is<eLocation::variablename>(t.where)) {
      const auto& named = as<eLocation::variablename>(t.where);
      addUsage(*t.info, named.info, named.name, usageBinder::usageContext::uc_others);
      return;
    }
  }
  clauseinfo_->errorAndContinue(eTools::_getCursor_eTerm(tested), message::hasdomainmustbevariable());
}

void bindAnalysis_clause::addUsage(const eCursorInfo& at, eVariableInfo* occurrence, eName name,
                                   usageBinder::usageContext context) {
  const eBindingState* free = mkBindingState::freebs(eBaseInfo::_new_info(at));
  // Remembers the name together with the anonymous predicate context it is tested in; other kinds
  // of use are not noted here.
  if (context == usageBinder::usageContext::uc_boundnessoperation)
    boundnessoperation_.push_back({name.symbol, anonymouspredicatecontext_});
  // A variable that exists already gets one more occurrence. A new one is made only when the
  // look-up finds none, or the name would end up with two variables.
  variableInfo* variable = _tryGetActualVariableInfo_withCheckForClauseArgument(name.symbol);
  if (variable)
    variable->addUsage(occurrence);
  else
    variable = _newUserVariable(occurrence, name.symbol, name.text);
  // The state is free both before and after, so this occurrence binds nothing.
  setEVariableInfo(occurrence, variable, eVariableInfo::bindingTransition::beingrebound, free, free);
}

std::pair<const eTerm*, seen> bindAnalysis_clause::bind_termApplication(const eTerm* application,
                                                                        contextBS context, seen map) {
  const auto& t = as<eTerm::termapplication>(application);
  eApplicationInfo* info = t.info;
  const eTerm* applied = t.applied;
  const eList<eTerm> arguments = t.arguments;
  const eTerm* newApplied = applied;
  std::pair<eList<eTerm>, seen> bound;
  if (context && is<eBindingState::compoundbs>(context) && is<eTerm::namedterm>(applied) &&
      as<eTerm::namedterm>(applied).selector->name.symbol ==
          as<eBindingState::compoundbs>(context).functor->name.symbol) {
    // The context names the same functor, so each argument gets its component's state as context.
    // The callee is not bound in this case and stays the same term.
    bound = bind_eTerm_list_context(*info, arguments, as<eBindingState::compoundbs>(context).components, map);
  } else {
    const bool previous = checkgrounded_;
    // Holds for the callee alone. The old value is put back before the arguments are bound,
    // because they may contain free variables that this call binds.
    checkgrounded_ = true;
    const bindAnalysis_clause::bound callee = bind_eTerm(applied, nullptr, map);
    checkgrounded_ = previous;
    newApplied = callee.term;
    bound = bind_eTerm_list(arguments, callee.map);
  }
  info->setFlowPattern(_callFlow(arguments, applied));
  // A call whose callee and arguments came back as they were is kept.
  const bool kept =
      newApplied == applied && bound.first.items == arguments.items && bound.first.count == arguments.count;
  return {kept ? application : mkTerm::termapplication(info, newApplied, bound.first), bound.second};
}

// Collects one flow per argument. An ellipsis counts only as the last argument and adds no flow of
// its own: `X, Y, ...` gives two flows and the pattern with ellipsis.
const eFlowPattern* bindAnalysis_clause::_callFlow(eList<eTerm> arguments, const eTerm* applied) {
  smallVector<const eFlow*, 8> flows;
  bool ellipsis = false;
  for (std::uint32_t i = 0; i < arguments.size(); ++i) {
    const eTerm* argument = arguments[i];
    if (i + 1 == arguments.size() && is<eTerm::location>(argument) &&
        is<eLocation::ellipsis>(as<eTerm::location>(argument).where)) {
      ellipsis = true;
      break;
    }
    flows.push_back(flowAnalyzer::_getFlow(argument, &flowmemo_));
  }
  const eList<eFlow> list = mkList<eFlow>(std::span<const eFlow* const>(flows.begin(), flows.size()));
  // With an ellipsis the flow list is one shorter than the arguments, so such a list is not kept
  // for them.
  if (!ellipsis && flowAnalyzer::readsKeptFlowsOf(applied)) flowmemo_.keep(arguments, list);
  return ellipsis ? mkFlowPattern::flowpatternwithellipsis(list) : mkFlowPattern::flowpattern(list);
}

// Other kinds of fact location bind nothing and give the map back. A location is bound with a
// bound state as context, made from its own variable information.
seen bindAnalysis_clause::bind_eFactLocation(const eFactLocation* location, seen map) {
  if (!is<eFactLocation::location>(location)) return map;
  const eLocation* where = as<eFactLocation::location>(location).where;
  return bind_eLocation(where, mkBindingState::boundbs(eTools::_getEVariableInfo(where)), map);
}

} // namespace cvx::compiler::bindAnalysis
